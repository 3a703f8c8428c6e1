#include "files/numbered_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "files/file_sync.h"
#include "files/file_table_entry.h"
#include "files/held_back.h"
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/host_names.h"
#include "files/text_reader.h"

namespace setupcnv {
namespace {

constexpr int kHighestNumber = kHighestFileNumber;
constexpr int kDefaultRecordLength = 128;
constexpr int kLongestRecord = 32767;
// Reading a setup file of a million 230-byte lines (cached) took 0.43 s through
// 512 bytes, 0.12 s through 4 KiB and 0.095 s through 64 KiB; 1 MiB gained
// nothing more.
constexpr std::size_t kTextBufferSize = 64 * 1024;
// Write-back of what a run appends is started every MiB, so that the sync
// before the hand-off has next to nothing left to wait for: converting a
// million lines (253 MB) on ext4, that sync took 0.11-0.14 s without and
// 0.001-0.008 s with it, and the whole run was no slower than one without
// any sync.
constexpr off_t kWriteBackStep = 1024 * 1024;

}  // namespace

void FileTable::Impl::Close(std::unique_ptr<OpenFileEntry>& entry) {
  if (entry && entry->unsynced) deferred_syncs.Sync(entry->fd.get());
  entry.reset();
}

OpenFileEntry& FileTable::Impl::TextEntry(int number) {
  OpenFileEntry& entry = OpenEntry(number);
  if (entry.mode != FileMode::kTextInput) RaiseError(error::kBadFileMode);
  return entry;
}

Transfer FileTable::Impl::RecordTransfer(TransferCall call) {
  if (call.record < 1) RaiseError(error::kBadRecordNumber);
  OpenFileEntry& entry = OpenEntry(call.number);
  if (entry.mode != FileMode::kRecordAccess) RaiseError(error::kBadFileMode);
  // The count is unsigned 16-bit, so a negative one is longer than any record.
  if (call.length < 0 || call.length > entry.record_length) RaiseError(error::kBadRecordLength);
  // 64 bits hold the offset of any record number, so a file may grow past 4 GiB.
  return {entry, call.record, static_cast<off_t>(call.record - 1) * entry.record_length};
}

void FileTable::Impl::Position(const Transfer& transfer) {
  OpenFileEntry& entry = transfer.entry;
  if (entry.position_known && entry.current_record == transfer.record - 1) return;
  entry.position_known = false;
  if (lseek(entry.fd.get(), transfer.offset, SEEK_SET) != transfer.offset)
    RaiseError(error::kBadRecordNumber);
}

void FileTable::Impl::Transferred(const Transfer& transfer, int length) {
  transfer.entry.current_record = transfer.record;
  transfer.entry.position_known = length == transfer.entry.record_length;
}

void FileTable::Impl::WrittenBack(const Transfer& transfer, int length) {
  OpenFileEntry& entry = transfer.entry;
  const off_t end = transfer.offset + length;
  if (entry.write_back_from < 0 || entry.write_back_from > transfer.offset)
    entry.write_back_from = transfer.offset;
  if (end - entry.write_back_from < kWriteBackStep) return;
  StartWriteBack(entry.fd.get(), entry.write_back_from, end - entry.write_back_from);
  entry.write_back_from = end;
}

std::unique_ptr<TextReader> FileTable::Impl::Reader(int fd) const {
  const std::function<void()>& wait = input_wait;
  return std::make_unique<TextReader>(
      std::make_unique<FileByteSource>(fd, ReadHooks{.keep_answering = keep_answering,
                                                     .before_wait = before_wait,
                                                     .delivered = text_watch,
                                                     .wait_begins =
                                                         [&wait] {
                                                           if (wait) wait();
                                                         }}),
      kTextBufferSize);
}

FileTable::FileTable(FileEffects effects) : impl_(std::make_unique<Impl>()) {
  impl_->effects = effects;
}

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
      entry->host_path = match.path;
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

void FileTable::ReadRecord(int number, std::int32_t record, std::uint8_t* area, int length) {
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  if (!entry.readable) RaiseError(error::kPathFileAccessError);
  Impl::Position(transfer);
  int got = 0;
  while (got < length) {
    ssize_t count = read(entry.fd.get(), area + got, length - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      entry.position_known = false;
      RaiseHostError(errno, HostCall::kRead, HostPathOf(entry.fd.get()));
    }
    if (count == 0) break;
    got += static_cast<int>(count);
  }
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(area + got, 0, length - got);
  Impl::Transferred(transfer, got);
}

void FileTable::WriteRecord(int number, std::int32_t record, const std::uint8_t* area, int length) {
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  Impl::RequireWritable(entry);
  Impl::Position(transfer);
  // One write per record, straight to the file: a record written is in the
  // file even if the process dies next (on the disk once synced). The host takes part of a write
  // when the space runs out; the write of the rest then says why.
  int written = 0;
  int reason = 0;
  while (written < length) {
    ssize_t count =
        impl_->Write(entry, area + written, length - written, transfer.offset + written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      reason = count < 0 ? errno : 0;
      break;
    }
    written += static_cast<int>(count);
    entry.unsynced = !impl_->held_back();
  }
  if (written != length) {
    entry.position_known = false;
    int failure =
        written == 0 && reason != 0 ? HostErrorNumber(reason, HostCall::kWrite) : error::kDiskFull;
    ErrorContext context = HostContext(PathOf(entry), reason);
    // A short write closes the file before it is reported; what was written stays.
    if (failure == error::kDiskFull) impl_->Close(impl_->entries[number]);
    RaiseError(failure, std::move(context));
  }
  Impl::Transferred(transfer, length);
  if (!impl_->held_back()) Impl::WrittenBack(transfer, length);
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
  if (number < 1 || number > kHighestNumber) RaiseError(error::kBadFileNameOrNumber);
  if (impl_->entries[number]) RaiseError(error::kFileAlreadyOpen);
  UniqueFd copy(fcntl(descriptor.fd, F_DUPFD_CLOEXEC, 0));
  if (copy.get() < 0) RaiseHostError(errno, HostCall::kOpen, HostPathOf(descriptor.fd));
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

void FileTable::SetBeforeWait(std::function<void()> hook) { impl_->before_wait = std::move(hook); }

void FileTable::SetKeepAnswering(std::function<void()> hook) {
  impl_->keep_answering = std::move(hook);
}

void FileTable::SetTextWatch(std::function<void(const std::uint8_t*, std::size_t)> hook) {
  impl_->text_watch = std::move(hook);
}

}  // namespace setupcnv
