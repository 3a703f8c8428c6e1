#pragma once
// Making what the program wrote durable: the syncs that put a file's data, and
// a new file's directory entry, on the disk, and the hint that starts the
// write-back early.

#include <sys/types.h>

#include <string>

namespace setupcnv {

// fdatasync of `fd`, retried when a signal cuts it short: 0 when what was
// written is durable (or the file system keeps nothing to sync), else errno.
// The kernel reports a lost write-back once: a failure must reach the user
// from here, since the next sync may well succeed with the data gone.
int SyncData(int fd);

// The error of a sync of host path `path` that failed with `errno_value`
// (57, 61, ...), saying that what was written may not be on the disk.
[[noreturn]] void RaiseSyncFailure(int errno_value, const std::string& path);

// Syncs made where no error can be raised (an error may be on its way): a
// failure is kept until it can be, the first one, whose writes were lost first.
class DeferredSyncs {
 public:
  void Sync(int fd);  // SyncData, keeping a failure
  // Raises the failure kept, once.
  void RaiseFailure();

 private:
  int errno_value_ = 0;
  std::string path_;
};

// A file just created at host path `path` (open as `fd`) and then the
// directory it was entered in are synced (fsync), so that the name survives a
// crash. A directory that may be written but not read cannot be opened for its
// sync; the file's own sync is then all there is. A failure raises its error.
void SyncCreatedFile(int fd, const std::string& path);

// Starts writing `length` bytes of `fd` from `offset` to the disk and returns
// at once (sync_file_range): a later sync then has less to wait for. Only a
// hint; a file system that does not take it loses nothing.
void StartWriteBack(int fd, off_t offset, off_t length);

}  // namespace setupcnv
