#include "files/numbered_files.h"

#include <new>
#include <optional>

#include "files/file_table_impl.h"
#include "files/held_back.h"
#include "files/host_names.h"

namespace setupcnv {

using file_table::kDefaultRecordLength;
using file_table::kLongestRecord;
using file_table::PathOf;

FileTable::FileTable(FileEffects effects) : impl_(std::make_unique<Impl>(effects)) {}

FileTable::~FileTable() {
  // Nobody is left to tell of a failed sync here: the runs end through CloseFiles.
  for (auto& entry : impl_->entries) impl_->Close(entry);
}

// The arguments come in the order of the suite's own file statements, which callers copy.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void FileTable::OpenFile(std::string_view name, int number, int record_length, FileMode mode) {
  if (number < 0 || number > kHighestNumber) RaiseError(error::kBadFileNameOrNumber);
  HostName host_name = ParseHostName(name);
  if (number == 0) RaiseError(error::kBadFileNameOrNumber);
  if (impl_->entries[number]) RaiseError(error::kFileAlreadyOpen);
  if (record_length != -1 && (record_length < 1 || record_length > kLongestRecord))
    RaiseError(error::kIllegalFunctionCall);
  if (mode != FileMode::kTextInput && mode != FileMode::kRecordAccess)
    RaiseError(error::kBadFileMode);

  // A record file may be written, so a look-alike must never stand in for it.
  HostMatch match =
      FindFileToOpen(host_name, mode == FileMode::kTextInput ? FileMatch::kShortFormToo
                                                             : FileMatch::kLetterCaseOnly);
  std::unique_ptr<OpenFileEntry> entry;
  UniqueFd fd;
  RecordFile record;
  if (mode == FileMode::kTextInput) {
    fd = impl_->OpenText(match);
  } else {
    record = OpenRecordFile(match, impl_->effects);
    fd = std::move(record.fd);
  }
  try {
    entry = std::make_unique<OpenFileEntry>();
    if (mode == FileMode::kTextInput) {
      entry->text = impl_->Reader(fd.get());
      entry->record_length = static_cast<int>(kTextBufferSize);
      entry->writable = false;
    } else {
      entry->record_length = record_length == -1 ? kDefaultRecordLength : record_length;
      entry->readable = record.readable;
      entry->writable = record.writable;
      entry->write_refusal = record.write_refusal;
      entry->created = record.created;
      if (record.stand_in) {
        impl_->stand_ins.push_back({match.path, record.stand_in_mode});
        entry->stand_in_path = match.path;
        entry->stand_in_status = CreatedStatus(match.path, record.stand_in_mode);
      }
    }
    entry->name = std::move(host_name.dos.text);
  } catch (const std::bad_alloc&) {
    RaiseError(error::kOutOfMemory);
  }
  entry->mode = mode;
  entry->fd = std::move(fd);
  impl_->entries[number] = std::move(entry);
}

std::int64_t FileTable::FileLength(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  struct stat status;
  if (fstat(entry.fd.get(), &status) != 0) RaiseHostError(errno, HostCall::kRead, PathOf(entry));
  return entry.stand_in_path.empty() ? status.st_size : 0;
}

bool FileTable::IsRegularFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  struct stat status;
  return entry.stand_in_path.empty() && fstat(entry.fd.get(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

std::string FileTable::HostPath(int number) { return PathOf(impl_->OpenEntry(number)); }

bool FileTable::WasCreated(int number) { return impl_->OpenEntry(number).created; }

void FileTable::OpenTextDescriptor(HostDescriptor descriptor, int number) {
  const int fd = descriptor.fd;
  if (number < 1 || number > kHighestNumber) RaiseError(error::kBadFileNameOrNumber);
  if (impl_->entries[number]) RaiseError(error::kFileAlreadyOpen);
  UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (copy.get() < 0) RaiseHostError(errno, HostCall::kOpen, HostPathOf(fd));
  try {
    auto entry = std::make_unique<OpenFileEntry>();
    entry->text = impl_->Reader(copy.get());
    entry->record_length = static_cast<int>(kTextBufferSize);
    entry->writable = false;
    entry->fd = std::move(copy);
    impl_->entries[number] = std::move(entry);
  } catch (const std::bad_alloc&) {
    RaiseError(error::kOutOfMemory);
  }
}

void FileTable::ReadLine(int number, std::string& target) {
  impl_->TextEntry(number).text->ReadLine(target);
}

bool FileTable::AtEndOfFile(int number) { return impl_->TextEntry(number).text->AtEnd(); }

void FileTable::CloseFiles(std::initializer_list<int> numbers) {
  if (numbers.size() == 0) {
    for (auto& entry : impl_->entries) impl_->Close(entry);
  } else {
    for (int number : numbers)
      if (number >= 1 && number <= kHighestNumber) impl_->Close(impl_->entries[number]);
  }
  impl_->deferred_syncs.RaiseFailure();
}

void FileTable::CloseFileOnError(int number) {
  if (number >= 1 && number <= kHighestNumber) impl_->Close(impl_->entries[number]);
}

void FileTable::SyncFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  if (!entry.unsynced) return;
  const int failure = SyncData(entry.fd.get());
  // Reported once: the kernel has given up on these writes, so a second sync would succeed.
  entry.unsynced = false;
  entry.write_back_from = -1;
  if (failure != 0) RaiseSyncFailure(failure, PathOf(entry));
}

void FileTable::LockFile(int number, std::chrono::milliseconds patience) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  if (impl_->held_back()) {
    // A stand-in is a file no other program can have locked yet.
    if (entry.stand_in_path.empty()) CheckLockFree(entry.fd.get(), entry.writable);
    return;
  }
  LockWholeFile(entry.fd.get(), entry.writable, patience, impl_->before_wait);
}

void FileTable::UnlockFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  if (!impl_->held_back()) UnlockWholeFile(entry.fd.get());
}

void FileTable::SetBeforeWait(std::function<void()> hook) { impl_->before_wait = std::move(hook); }

void FileTable::SetKeepAnswering(std::function<void()> hook) {
  impl_->keep_answering = std::move(hook);
}

void FileTable::SetTextWatch(std::function<void(const std::uint8_t*, std::size_t)> hook) {
  impl_->text_watch = std::move(hook);
}

}  // namespace setupcnv
