#include "files/numbered_files.h"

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
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/host_names.h"
#include "files/record_batch.h"
#include "files/text_reader.h"

namespace setupcnv {
namespace {

constexpr int kHighestNumber = 255;
constexpr int kDefaultRecordLength = 128;
constexpr int kLongestRecord = 32767;
// Reading a setup file of a million 230-byte lines (cached) took 0.43 s through
// 512 bytes, 0.12 s through 4 KiB and 0.095 s through 64 KiB; 1 MiB gained
// nothing more.
constexpr std::size_t kTextBufferSize = 64 * 1024;

struct OpenFileEntry {
  FileMode mode = FileMode::kTextInput;
  std::string name;  // normalised
  int record_length = 0;
  UniqueFd fd;
  bool readable = true;
  bool writable = true;
  int write_refusal = 0;
  off_t position = 0;                // where the file position stands; -1 when not known
  bool unsynced = false;             // written to since it was last synced
  off_t write_back_from = -1;        // where the written bytes not yet sent to the disk start
  std::unique_ptr<TextReader> text;  // text input only
};

// What a record transfer asks for, named at the call: three numbers in a row.
struct TransferCall {
  int number;
  std::int32_t record;
  int length;
};

// A record transfer that has passed its checks: the file and the record's byte offset.
struct Transfer {
  OpenFileEntry& entry;
  off_t offset;
};

}  // namespace

struct FileTable::Impl {
  std::array<std::unique_ptr<OpenFileEntry>, kHighestNumber + 1> entries;
  // One batch for the whole table: records written under another number (the
  // same file may be open under two) have this one written first, so the
  // writes reach the files in the order they were made.
  RecordBatch batch;
  std::function<void()> flush;
  std::function<void()> keep_answering;
  DeferredSyncs deferred_syncs;

  // What a wait runs: the records gathered so far go first, since what a
  // program that stalls has done so far must be in its files.
  std::function<void()> FlushHook() {
    return [this] {
      WriteBatch();
      if (flush) flush();
    };
  }

  OpenFileEntry& OpenEntry(int number) {
    if (number < 1 || number > kHighestNumber || !entries[number])
      RaiseError(error::kBadFileNameOrNumber);
    return *entries[number];
  }

  OpenFileEntry& TextEntry(int number) {
    OpenFileEntry& entry = OpenEntry(number);
    if (entry.mode != FileMode::kTextInput) RaiseError(error::kBadFileMode);
    return entry;
  }

  // The checks both record transfers make, in their order.
  Transfer RecordTransfer(TransferCall call) {
    if (call.record < 1) RaiseError(error::kBadRecordNumber);
    OpenFileEntry& entry = OpenEntry(call.number);
    if (entry.mode != FileMode::kRecordAccess) RaiseError(error::kBadFileMode);
    // The count is unsigned 16-bit, so a negative one is longer than any record.
    if (call.length < 0 || call.length > entry.record_length) RaiseError(error::kBadRecordLength);
    // 64 bits hold the offset of any record number, so a file may grow past 4 GiB.
    return {entry, static_cast<off_t>(call.record - 1) * entry.record_length};
  }

  static void Position(OpenFileEntry& entry, off_t offset) {
    if (entry.position == offset) return;
    entry.position = -1;
    if (lseek(entry.fd.get(), offset, SEEK_SET) != offset) RaiseError(error::kBadRecordNumber);
    entry.position = offset;
  }

  // Writes the batch, as far as the host takes it; the batch is empty after.
  // Nothing is raised: the caller says what a failure means.
  std::optional<BatchWrite> WriteBatchUnreported() {
    if (batch.empty()) return std::nullopt;
    OpenFileEntry& entry = *entries[batch.owner()];
    return batch.WriteTo({entry.fd.get(), entry.position, entry.unsynced, entry.write_back_from});
  }

  // Writes the batch; a failure raises what one write per record would have
  // raised, and a full disk closes the file first. What was written stays.
  void WriteBatch() {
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

  // A file that closes with records gathered for it has them written, and
  // with records not yet synced has them synced first, so that what a run wrote
  // before an error is on the disk before the error is shown. An error may be
  // on its way, so a failed sync is held for the next CloseFiles to raise.
  void Close(std::unique_ptr<OpenFileEntry>& entry) {
    if (!entry) return;
    if (!batch.empty() && entries[batch.owner()] == entry) WriteBatchUnreported();
    if (entry->unsynced) deferred_syncs.Sync(entry->fd.get());
    entry.reset();
  }

  // Records that the batch does not take have it written first.
  void Gather(int number, const Transfer& transfer, const std::uint8_t* area, int length) {
    OpenFileEntry& entry = transfer.entry;
    const RecordBatch::Place place{.owner = number, .offset = transfer.offset};
    if (!batch.Takes(place, length)) {
      WriteBatch();
      batch.Start(place, entry.record_length);
    }
    batch.Add(area, length);
    if (batch.full()) WriteBatch();
  }
};

FileTable::FileTable() : impl_(std::make_unique<Impl>()) {}

FileTable::~FileTable() {
  // Nobody is left to tell of a failed sync here: the runs end through CloseFiles.
  for (auto& entry : impl_->entries) impl_->Close(entry);
}

// The arguments come in the order of the suite's own file statements, which callers copy.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void FileTable::OpenFile(std::string_view name, int number, int record_length, FileMode mode) {
  if (number < 0 || number > kHighestNumber) RaiseError(error::kBadFileNameOrNumber);
  HostName host_name = ParseFileName(name);
  if (number == 0) RaiseError(error::kBadFileNameOrNumber);
  if (impl_->entries[number]) RaiseError(error::kFileAlreadyOpen);
  if (record_length != -1 && (record_length < 1 || record_length > kLongestRecord))
    RaiseError(error::kIllegalFunctionCall);
  if (mode != FileMode::kTextInput && mode != FileMode::kRecordAccess)
    RaiseError(error::kBadFileMode);

  // A record file may be written, so a look-alike must never stand in for it.
  HostMatch match = FindFile(host_name, mode == FileMode::kTextInput ? FileMatch::kShortFormToo
                                                                     : FileMatch::kLetterCaseOnly);
  std::unique_ptr<OpenFileEntry> entry;
  UniqueFd fd;
  RecordFile record;
  if (mode == FileMode::kTextInput) {
    fd = OpenTextFile(match);
  } else {
    record = OpenRecordFile(match);
    fd = std::move(record.fd);
  }
  try {
    entry = std::make_unique<OpenFileEntry>();
    if (mode == FileMode::kTextInput) {
      entry->text = std::make_unique<TextReader>(
          std::make_unique<FileByteSource>(fd.get(),
                                           ReadHooks{impl_->keep_answering, impl_->FlushHook()}),
          kTextBufferSize);
      entry->record_length = static_cast<int>(kTextBufferSize);
      entry->writable = false;
    } else {
      entry->record_length = record_length == -1 ? kDefaultRecordLength : record_length;
      entry->readable = record.readable;
      entry->writable = record.writable;
      entry->write_refusal = record.write_refusal;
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
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  if (!entry.writable) {
    ErrorContext context = HostContext(HostPathOf(entry.fd.get()), 0);
    context.reason = "open for reading only";
    RaiseError(entry.write_refusal, std::move(context));
  }
  impl_->Gather(number, transfer, area, length);
}

std::int64_t FileTable::FileLength(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  impl_->WriteBatch();
  struct stat status;
  if (fstat(entry.fd.get(), &status) != 0)
    RaiseHostError(errno, HostCall::kRead, HostPathOf(entry.fd.get()));
  return status.st_size;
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
  if (failure != 0) RaiseSyncFailure(failure, HostPathOf(entry.fd.get()));
}

void FileTable::LockFile(int number, std::chrono::milliseconds patience) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  LockWholeFile(entry.fd.get(), entry.writable, patience, impl_->FlushHook());
}

void FileTable::UnlockFile(int number) {
  OpenFileEntry& entry = impl_->OpenEntry(number);
  impl_->WriteBatch();  // another run may append as soon as the lock is gone
  UnlockWholeFile(entry.fd.get());
}

void FileTable::SetFlush(std::function<void()> hook) { impl_->flush = std::move(hook); }

void FileTable::SetKeepAnswering(std::function<void()> hook) {
  impl_->keep_answering = std::move(hook);
}

}  // namespace setupcnv
