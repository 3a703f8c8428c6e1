#include "files/numbered_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "errors/error_scope.h"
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

}  // namespace

void FileTable::Impl::Close(std::unique_ptr<OpenFileEntry>& entry) {
  if (!entry) return;
  if (!batch.empty() && entries[batch.owner()] == entry) WriteBatchUnreported();
  if (entry->unsynced) deferred_syncs.Sync(entry->fd.get());
  entry.reset();
}

std::function<void()> FileTable::Impl::FlushHook() {
  return [this] {
    WriteBatch();
    if (flush) flush();
  };
}

std::optional<BatchWrite> FileTable::Impl::WriteBatchUnreported() {
  if (batch.empty()) return std::nullopt;
  OpenFileEntry& entry = *entries[batch.owner()];
  return batch.WriteTo({entry.fd.get(), entry.position, entry.unsynced, entry.write_back_from});
}

void FileTable::Impl::WriteBatch() {
  if (batch.empty()) return;
  const int number = batch.owner();
  const std::optional<BatchWrite> result = WriteBatchUnreported();
  if (!result || result->failure == 0) return;
  // The records were gathered while later lines were read; their failure is told as their own.
  UnscopedErrors unscoped;
  ErrorContext context = HostContext(HostPathOf(entries[number]->fd.get()), result->cause);
  if (result->failure == error::kDiskFull) Close(entries[number]);
  RaiseError(result->failure, std::move(context));
}

void FileTable::Impl::Gather(int number, const Transfer& transfer, const std::uint8_t* area,
                             int length) {
  const RecordBatch::Place place{.owner = number, .offset = transfer.offset};
  if (!batch.Takes(place, length)) {
    WriteBatch();
    batch.Start(place, transfer.entry.record_length);
  }
  batch.Add(area, length);
  if (batch.full()) WriteBatch();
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
  return {entry, static_cast<off_t>(call.record - 1) * entry.record_length};
}

void FileTable::Impl::Position(OpenFileEntry& entry, off_t offset) {
  if (entry.position == offset) return;
  entry.position = -1;
  if (lseek(entry.fd.get(), offset, SEEK_SET) != offset) RaiseError(error::kBadRecordNumber);
  entry.position = offset;
}

std::unique_ptr<TextReader> FileTable::Impl::Reader(int fd) {
  const std::function<void()>& wait = input_wait;
  return std::make_unique<TextReader>(
      std::make_unique<FileByteSource>(fd, ReadHooks{.keep_answering = keep_answering,
                                                     .flush = FlushHook(),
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
  impl_->WriteBatch();  // the file may be open under another number, its records gathered there
  Impl::Position(entry, transfer.offset);
  entry.position = -1;  // until the read has ended well
  const std::size_t got = ReadUpTo(entry.fd.get(), area, static_cast<std::size_t>(length));
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(area + got, 0, static_cast<std::size_t>(length) - got);
  entry.position = transfer.offset + static_cast<off_t>(got);
}

void FileTable::WriteRecord(int number, std::int32_t record, const std::uint8_t* area, int length) {
  // The records before it in the batch passed the checks for this file, and
  // nothing about a file changes while records for it are gathered: what
  // would change it (a close, a lock's reopen) has the batch written first.
  if (impl_->batch.TakesNext(number, record, length)) {
    impl_->batch.Add(area, length);
    if (impl_->batch.full()) impl_->WriteBatch();
    return;
  }
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  Impl::RequireWritable(entry);
  if (impl_->held_back()) {
    impl_->HeldBackRecord(number, transfer, length);
    return;
  }
  impl_->Gather(number, transfer, area, length);
}

std::uint8_t* FileTable::RecordPlace(int length) {
  const RecordBatch& batch = impl_->batch;
  if (impl_->held_back() || length < 0 ||
      batch.size() + static_cast<std::size_t>(length) > RecordBatch::kBytes)
    return nullptr;
  return impl_->batch.end();
}

std::int64_t FileTable::FileLength(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  impl_->WriteBatch();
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

TextReader& FileTable::TextInput(int number) { return *impl_->TextEntry(number).text; }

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

void FileTable::WriteBatch() { impl_->WriteBatch(); }

void FileTable::WriteBatchUnreported() { impl_->WriteBatchUnreported(); }

void FileTable::SyncFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  impl_->WriteBatch();
  if (!entry.unsynced) return;
  const int failure = SyncData(entry.fd.get());
  // Reported once: the kernel has given up on these writes, so a second sync would succeed.
  entry.unsynced = false;
  entry.write_back_from = -1;
  if (failure != 0) RaiseSyncFailure(failure, PathOf(entry));
}

void FileTable::SetFlush(std::function<void()> hook) { impl_->flush = std::move(hook); }

void FileTable::SetKeepAnswering(std::function<void()> hook) {
  impl_->keep_answering = std::move(hook);
}

void FileTable::SetTextWatch(std::function<void(const std::uint8_t*, std::size_t)> hook) {
  impl_->text_watch = std::move(hook);
}

}  // namespace setupcnv
