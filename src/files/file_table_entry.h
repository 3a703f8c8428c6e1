#pragma once
// The inside of FileTable (numbered_files.h), shared by the sources that
// implement it: the table of open files and what each entry keeps.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/file_effects.h"
#include "files/file_lock.h"
#include "files/file_sync.h"
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/numbered_files.h"
#include "files/text_reader.h"

namespace setupcnv {

inline constexpr int kHighestFileNumber = 255;

struct OpenFileEntry {
  FileMode mode = FileMode::kTextInput;
  std::string name;  // normalised
  int record_length = 0;
  std::string host_path;  // record files: the name it was opened by
  UniqueFd fd;
  FileLock lock;  // after fd, so that it goes before the file closes
  bool readable = true;
  bool writable = true;
  int write_refusal = 0;
  // The 0-based index of the record after the one last transferred, and
  // whether the file position still stands at its start.
  std::int32_t current_record = 0;
  bool position_known = true;
  bool unsynced = false;             // written to since it was last synced
  off_t write_back_from = -1;        // where the written bytes not yet sent to the disk start
  std::unique_ptr<TextReader> text;  // text input only
  bool created = false;
  std::string stand_in_path;       // held back: the host path of the file a run would have created
  struct stat stand_in_status {};  // and the status it would have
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

struct FileTable::Impl {
  std::array<std::unique_ptr<OpenFileEntry>, kHighestFileNumber + 1> entries;
  std::function<void()> before_wait;
  std::function<void()> keep_answering;
  std::function<void()> input_wait;
  LockWaitObserver* lock_observer = nullptr;
  DeferredSyncs deferred_syncs;
  FileEffects effects = FileEffects::kApply;
  std::function<void(const std::uint8_t*, std::size_t)> text_watch;
  // Held back: the files a run would have created by now, which later opens
  // find as a run would find the empty files.
  struct Created {
    std::string path;
    mode_t mode;
  };
  std::vector<Created> stand_ins;

  bool held_back() const { return effects == FileEffects::kHoldBack; }
  const Created* StandInFor(const std::string& path) const;
  UniqueFd OpenText(const HostMatch& match) const;
  std::unique_ptr<TextReader> Reader(int fd) const;
  // One write of the record's bytes, or, held back, what the host would take of it.
  ssize_t Write(const OpenFileEntry& entry, const std::uint8_t* bytes, std::size_t count,
                off_t offset) const;

  OpenFileEntry& OpenEntry(int number) {
    if (number < 1 || number > kHighestFileNumber || !entries[number])
      RaiseError(error::kBadFileNameOrNumber);
    return *entries[number];
  }
  // Records not yet synced are synced first, so that what a run wrote before an
  // error is on the disk before the error is shown. An error may be on its way,
  // so a failed sync is held for the next CloseFiles to raise.
  void Close(std::unique_ptr<OpenFileEntry>& entry);
  OpenFileEntry& TextEntry(int number);
  // The checks both record transfers make, in their order.
  Transfer RecordTransfer(TransferCall call);
  static void RequireWritable(const OpenFileEntry& entry);
  // The record file's name opened again, in the place of the file it named
  // before; gives the new descriptor.
  static int Reopen(OpenFileEntry& entry);
  static void Position(const Transfer& transfer);
  static void Transferred(const Transfer& transfer, int length);
  // After a write of `length` bytes: a MiB or more written and not yet sent to
  // the disk is sent now, without waiting for it.
  static void WrittenBack(const Transfer& transfer, int length);
};

}  // namespace setupcnv
