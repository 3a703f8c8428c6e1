#pragma once
// Numbered files: fixed-length records read and written by record number, and
// text files read line by line. A file is opened under a number 1-255 and is
// named only by that number until it is closed. Failures raise run-time errors.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_effects.h"
#include "files/file_lock.h"
#include "files/text_reader.h"

namespace setupcnv {

// What a file is opened for, by the codes the suite's programs give them.
enum class FileMode { kTextInput = 1, kRecordAccess = 4 };

class FileTable {
 public:
  // kHoldBack: every call is made in a form that changes nothing on the host
  // but fails as the real one would. A missing record file is not created (a
  // stand-in takes its place and reads as empty, and a text open of its name
  // finds it), a lock is only asked after (a held one raises 70 at once), a
  // write is not made but is cut short where the file-size limit would cut it.
  explicit FileTable(FileEffects effects = FileEffects::kApply);
  ~FileTable();  // closes every open file
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // `record_length`: 1-32767, or -1 for the default (128 for record access).
  void OpenFile(std::string_view name, int number, int record_length, FileMode mode);
  void ReadRecord(int number, std::int32_t record, std::uint8_t* area, int length);
  // Records that follow one another in one file are gathered and leave in
  // batches of about 64 KiB (record_batch.h). A batch is written whole before
  // anything else is done with the files: a read, a length, a sync, a lock or
  // its release, a close, a wait (the flush hook), or a write elsewhere. A refusal
  // of the file raises here; a failure of the host's write raises where the
  // batch is written.
  void WriteRecord(int number, std::int32_t record, const std::uint8_t* area, int length);
  // Where a writer may build the record of `length` bytes that its next
  // WriteRecord gathers, so that the bytes are not copied: the batch's free
  // space, where the record stays when it follows the records gathered; null
  // when there is no room. Checks and raises nothing. The place is the
  // writer's own until that WriteRecord, whatever is done in between, which
  // must be given it as its `area`; a record that goes elsewhere is moved.
  std::uint8_t* RecordPlace(int length);
  std::int64_t FileLength(int number);  // in bytes, however long the file
  bool IsRegularFile(int number);
  // The host path of open file `number` (held back, of the file a run would create).
  std::string HostPath(int number);
  // Whether open file `number` was missing until its open created it (held
  // back: whether a run would have created it).
  bool WasCreated(int number);
  // Opens a copy of `descriptor` (standard input, say) for text input as file
  // `number`, read as a named file would be.
  struct HostDescriptor {
    int fd;
  };
  void OpenTextDescriptor(HostDescriptor descriptor, int number);
  // The reader of open text file `number`, which gives its lines and tells
  // its end (text_reader.h): valid until the file is closed.
  TextReader& TextInput(int number);
  // Closes the listed numbers that are open; with none listed, every open file.
  // Records gathered for a file and not yet written are written, as far as
  // the host takes them, and what was written and not yet synced is synced
  // before it closes. Once all are closed, a sync that failed raises its error
  // (57, 61, ...), and so does one that failed in an earlier CloseFileOnError.
  void CloseFiles(std::initializer_list<int> numbers = {});
  // Closes open file `number` as CloseFiles does, but raises nothing, for a
  // caller that an error is already passing through: a sync that fails is
  // held, and the next CloseFiles raises it.
  void CloseFileOnError(int number);

  // Writes the records gathered so far now. A host failure raises what one
  // write per record would have raised, for the record it would have raised
  // it for, and leaves the same bytes in the file.
  void WriteBatch();
  // The same as far as the host takes it, raising nothing: for the last
  // moments of a process that dies by a signal, with no one left to tell.
  void WriteBatchUnreported();

  // Makes what was written to open file `number` durable (fdatasync): it
  // survives a crash of the machine. Nothing written since the last sync, no
  // call. A host failure raises its run-time error, once: the writes it lost
  // count as synced from then on.
  void SyncFile(int number);

  // Locks the whole of open file `number` against other programs that lock
  // it too, until it is unlocked or closed: for writing when it is open for
  // writing (file_lock.h). Waits up to `patience` for another holder, as a
  // stalled read waits (the flush hook runs, and the lock wait observer is
  // told); then raises error::kPermissionDenied. A file whose name has come to
  // name another file since it was opened is opened again by that name, and
  // locked.
  void LockFile(int number, std::chrono::milliseconds patience);
  // Raises error::kPermissionDenied when the name no longer names the file (or its lock file has
  // been taken away): what was written under the lock went where nobody
  // will find it. The lock is let go either way.
  void UnlockFile(int number);
  // Who holds the lock that LockFile would wait for, taking nothing.
  LockHolder WhoHoldsLock(int number);
  // Raises what a write to open file `number` would raise when it is open
  // for reading only.
  void RequireWritable(int number);
  void SetLockWaitObserver(LockWaitObserver* observer);

  // Runs once as a text read begins to wait for data that is not there yet
  // (a pipe, a FIFO, a device), before the hooks below.
  void SetBeforeInputWait(std::function<void()> hook);

  // Runs before a text read that would have to wait for its data (a pipe, a
  // device), and every tenth of a second while it waits, so the screen can be
  // kept up to date while the program stalls. The batch is written before it.
  void SetFlush(std::function<void()> hook);

  // Runs at every refill of a text read, whether or not it waits, so signals
  // are answered even while the data never ends a line. It must be cheap: a
  // fast file calls it thousands of times a second.
  void SetKeepAnswering(std::function<void()> hook);

  // Runs with every block a text read takes from its file, for text files
  // opened after it is set.
  void SetTextWatch(std::function<void(const std::uint8_t* bytes, std::size_t count)> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace setupcnv
