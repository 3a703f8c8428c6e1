#pragma once
// The inside of FileTable (numbered_files.h), shared by the sources that
// implement it: the table of open files and what each entry keeps.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/file_effects.h"
#include "files/file_lock.h"
#include "files/file_sync.h"
#include "files/host_errors.h"
#include "files/host_file.h"
#include "files/numbered_files.h"
#include "files/record_batch.h"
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
  off_t position = 0;                // where the file position stands; -1 when not known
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

// A record transfer that has passed its checks: the file and the record's byte offset.
struct Transfer {
  OpenFileEntry& entry;
  off_t offset;
};

struct FileTable::Impl {
  std::array<std::unique_ptr<OpenFileEntry>, kHighestFileNumber + 1> entries;
  // One batch for the whole table: records written under another number (the
  // same file may be open under two) have this one written first, so the
  // writes reach the files in the order they were made.
  RecordBatch batch;
  std::function<void()> flush;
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
  std::unique_ptr<TextReader> Reader(int fd);
  // Held back, a record goes nowhere, but it meets what its write would meet:
  // the file-size limit cuts it where the host would, with the same error.
  void HeldBackRecord(int number, const Transfer& transfer, int length);

  OpenFileEntry& OpenEntry(int number) {
    if (number < 1 || number > kHighestFileNumber || !entries[number])
      RaiseError(error::kBadFileNameOrNumber);
    return *entries[number];
  }
  // Records gathered for the file are written and records not yet synced are
  // synced first, so that what a run wrote before an error is on the disk
  // before the error is shown. An error may be on its way, so a failed sync is
  // held for the next CloseFiles to raise.
  void Close(std::unique_ptr<OpenFileEntry>& entry);
  // What a wait runs: the records gathered so far go first, since what a
  // program that stalls has done so far must be in its files.
  std::function<void()> FlushHook();
  // Writes the batch, as far as the host takes it; the batch is empty after.
  // Nothing is raised: the caller says what a failure means.
  std::optional<BatchWrite> WriteBatchUnreported();
  // Writes the batch; a failure raises what one write per record would have
  // raised, and a full disk closes the file first. What was written stays.
  void WriteBatch();
  // Records that the batch does not take have it written first.
  void Gather(int number, const Transfer& transfer, const std::uint8_t* area, int length);
  OpenFileEntry& TextEntry(int number);
  // The checks both record transfers make, in their order.
  Transfer RecordTransfer(TransferCall call);
  static void RequireWritable(const OpenFileEntry& entry);
  // The record file's name opened again, in the place of the file it named
  // before; gives the new descriptor.
  static int Reopen(OpenFileEntry& entry);
  static void Position(OpenFileEntry& entry, off_t offset);
};

}  // namespace setupcnv
