#pragma once
// Inside the numbered files: the table's entries and the checks that their
// operations share. For numbered_files*.cpp only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "files/file_sync.h"
#include "files/held_back.h"
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/numbered_files.h"
#include "files/text_reader.h"

namespace setupcnv {
namespace file_table {

inline constexpr int kHighestNumber = 255;
inline constexpr int kDefaultRecordLength = 128;
inline constexpr int kLongestRecord = 32767;
// Reading a setup file of a million 230-byte lines (cached) took 0.43 s through
// 512 bytes, 0.12 s through 4 KiB and 0.095 s through 64 KiB; 1 MiB gained
// nothing more.
inline constexpr std::size_t kTextBufferSize = 64 * 1024;
// Write-back of what a run appends is started every MiB, so that the sync
// before the hand-off has next to nothing left to wait for: converting a
// million lines (253 MB) on ext4, that sync took 0.11-0.14 s without and
// 0.001-0.008 s with it, and the whole run was no slower than one without
// any sync.
inline constexpr off_t kWriteBackStep = 1024 * 1024;

struct OpenFileEntry {
  FileMode mode = FileMode::kTextInput;
  std::string name;  // normalised
  int record_length = 0;
  UniqueFd fd;
  bool readable = true;
  bool writable = true;
  int write_refusal = 0;
  bool created = false;
  std::string stand_in_path;       // held back: the host path of the file a run would have created
  struct stat stand_in_status {};  // and the status it would have
  // The 0-based index of the record after the one last transferred, and
  // whether the file position still stands at its start.
  std::int32_t current_record = 0;
  bool position_known = true;
  bool unsynced = false;             // written to since it was last synced
  off_t write_back_from = -1;        // where the written bytes not yet sent to the disk start
  std::unique_ptr<TextReader> text;  // text input only
};

// The host path an error names: a stand-in's is the file a run would have created.
inline std::string PathOf(const OpenFileEntry& entry) {
  return entry.stand_in_path.empty() ? HostPathOf(entry.fd.get()) : entry.stand_in_path;
}

// What a record transfer asks for, named at the call: three numbers in a row.
struct TransferCall {
  int number;
  std::int32_t record;
  int length;
};

// A record transfer that has passed its checks: the file, the record and its byte offset.
struct Transfer {
  OpenFileEntry& entry;
  std::int32_t record;
  off_t offset;
};

}  // namespace file_table

using file_table::kHighestNumber;
using file_table::kTextBufferSize;
using file_table::kWriteBackStep;
using file_table::OpenFileEntry;
using file_table::Transfer;
using file_table::TransferCall;

struct FileTable::Impl {
  explicit Impl(FileEffects effects) : effects(effects) {}

  const FileEffects effects;
  std::array<std::unique_ptr<OpenFileEntry>, kHighestNumber + 1> entries;
  DeferredSyncs deferred_syncs;
  std::function<void()> before_wait;
  std::function<void()> keep_answering;
  std::function<void(const std::uint8_t*, std::size_t)> text_watch;
  // Held back: the host paths of the files a run would have created by now,
  // which later opens find as a run would find the empty files.
  struct Created {
    std::string path;
    mode_t mode;
  };
  std::vector<Created> stand_ins;

  bool held_back() const { return effects == FileEffects::kHoldBack; }

  // Records not yet synced are synced first, so that what a run wrote before an
  // error is on the disk before the error is shown. An error may be on its way,
  // so a failed sync is held for the next CloseFiles to raise.
  void Close(std::unique_ptr<OpenFileEntry>& entry) {
    if (entry && entry->unsynced) deferred_syncs.Sync(entry->fd.get());
    entry.reset();
  }

  const Created* StandInFor(const std::string& path) const {
    // The look-up matches a name in any letter case, so it would have found the created file.
    const std::string wanted = UpperCase(path);
    const auto found =
        std::find_if(stand_ins.begin(), stand_ins.end(),
                     [&](const Created& created) { return UpperCase(created.path) == wanted; });
    return found == stand_ins.end() ? nullptr : &*found;
  }

  UniqueFd OpenText(const HostMatch& match) {
    const Created* created = held_back() ? StandInFor(match.path) : nullptr;
    if (created == nullptr) return OpenTextFile(match);
    UniqueFd fd = OpenStandIn({.mode = created->mode, .flags = O_RDONLY});
    // Named as the host would spell the file a run had created.
    if (fd.get() < 0) RaiseHostError(errno, HostCall::kOpen, created->path);
    return fd;
  }

  std::unique_ptr<TextReader> Reader(int fd) const {
    return std::make_unique<TextReader>(
        std::make_unique<FileByteSource>(fd, ReadHooks{keep_answering, before_wait, text_watch}),
        kTextBufferSize);
  }

  // One write of the record's bytes, or, held back, what the host would take of it.
  ssize_t Write(const OpenFileEntry& entry, const std::uint8_t* bytes, std::size_t count,
                off_t offset) const {
    if (held_back()) return HeldBackWrite(offset, count);
    return write(entry.fd.get(), bytes, count);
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
    return {entry, call.record, static_cast<off_t>(call.record - 1) * entry.record_length};
  }

  static void Position(const Transfer& transfer) {
    OpenFileEntry& entry = transfer.entry;
    if (entry.position_known && entry.current_record == transfer.record - 1) return;
    entry.position_known = false;
    if (lseek(entry.fd.get(), transfer.offset, SEEK_SET) != transfer.offset)
      RaiseError(error::kBadRecordNumber);
  }

  static void Transferred(const Transfer& transfer, int length) {
    transfer.entry.current_record = transfer.record;
    transfer.entry.position_known = length == transfer.entry.record_length;
  }

  // After a write of `length` bytes: a MiB or more written and not yet sent to
  // the disk is sent now, without waiting for it.
  static void WrittenBack(const Transfer& transfer, int length) {
    OpenFileEntry& entry = transfer.entry;
    const off_t end = transfer.offset + length;
    if (entry.write_back_from < 0 || entry.write_back_from > transfer.offset)
      entry.write_back_from = transfer.offset;
    if (end - entry.write_back_from < kWriteBackStep) return;
    StartWriteBack(entry.fd.get(), entry.write_back_from, end - entry.write_back_from);
    entry.write_back_from = end;
  }
};

}  // namespace setupcnv
