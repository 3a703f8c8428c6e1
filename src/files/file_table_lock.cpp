// FileTable's locks (file_lock.h) and what they need of the table: the
// record file reopened when its name has come to name another file, and the
// refusal of a file that cannot be written.

#include <utility>

#include "errors/run_error.h"
#include "files/access_refusal.h"
#include "files/file_lock.h"
#include "files/file_sync.h"
#include "files/file_table_entry.h"
#include "files/held_back.h"
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/numbered_files.h"

namespace setupcnv {

void FileTable::Impl::RequireWritable(const OpenFileEntry& entry) {
  if (entry.writable) return;
  RaiseError(entry.write_refusal,
             RefusalContext(PathOf(entry), Refused::kWrite, 0, "open for reading only",
                            entry.stand_in_path.empty() ? nullptr : &entry.stand_in_status));
}

int FileTable::Impl::Reopen(OpenFileEntry& entry) {
  if (entry.unsynced) {
    if (const int failure = SyncData(entry.fd.get()); failure != 0)
      RaiseSyncFailure(failure, entry.host_path);
  }
  HostMatch match;
  match.result = HostMatch::kFound;
  match.path = entry.host_path;
  RecordFile record = OpenRecordFile(match);
  entry.fd = std::move(record.fd);
  entry.readable = record.readable;
  entry.writable = record.writable;
  entry.write_refusal = record.write_refusal;
  entry.position = -1;
  entry.unsynced = false;
  entry.write_back_from = -1;
  return entry.fd.get();
}

void FileTable::LockFile(int number, std::chrono::milliseconds patience) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  if (impl_->held_back()) {
    // A stand-in is a file no other program can have locked yet.
    if (entry.stand_in_path.empty()) CheckLockFree(entry.fd.get(), entry.writable);
    return;
  }
  // Records gathered for the file belong where it stood before any reopen.
  impl_->WriteBatch();
  entry.lock = LockByName(entry.fd.get(), entry.host_path,
                          {.for_writing = entry.writable,
                           .patience = patience,
                           .flush = impl_->FlushHook(),
                           .observer = impl_->lock_observer},
                          [&entry] { return Impl::Reopen(entry); });
}

void FileTable::UnlockFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  if (impl_->held_back()) return;
  impl_->WriteBatch();  // another run may append as soon as the lock is gone
  const bool named = NameStillNames(entry.fd.get(), entry.host_path);
  const bool intact = entry.lock.Intact();
  entry.lock.Release();
  if (named && intact) return;
  ErrorContext context = HostContext(entry.host_path, 0);
  context.reason = named ? "its lock file was taken away while records were written to it"
                         : "replaced by another program while records were written to it: they "
                           "went to a file that no longer has this name";
  RaiseError(error::kPermissionDenied, std::move(context));
}

LockHolder FileTable::WhoHoldsLock(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  return setupcnv::WhoHoldsLock(entry.fd.get(), entry.host_path, entry.writable);
}

void FileTable::RequireWritable(int number) { Impl::RequireWritable(impl_->OpenEntry(number)); }

void FileTable::SetLockWaitObserver(LockWaitObserver* observer) { impl_->lock_observer = observer; }

void FileTable::SetBeforeInputWait(std::function<void()> hook) {
  impl_->input_wait = std::move(hook);
}

}  // namespace setupcnv
