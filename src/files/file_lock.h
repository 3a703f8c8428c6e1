#pragma once
// The lock that keeps runs appending to the same file out of each other's
// way: a record lock on the whole file where the file system keeps locks, a
// lock file beside it (lock_file.h) where it does not. Waiting for another
// holder is shown through an observer, and can be given up.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "files/lock_file.h"

namespace setupcnv {

// Who holds a lock this run would wait for.
struct LockHolder {
  bool held = false;
  pid_t pid = 0;  // 0 when not known
};

// A wait for another holder, as far as it has gone.
struct LockWait {
  std::string path;  // the host path of the file locked
  pid_t holder = 0;  // 0 when not known
  std::chrono::milliseconds waited{};
  std::chrono::milliseconds patience{};
};

// Told about a wait for the lock, so that the person waiting can see it.
class LockWaitObserver {
 public:
  virtual ~LockWaitObserver() = default;
  virtual void WaitBegins(const LockWait& wait) = 0;
  // Every tenth of a second or so while the wait goes on: false gives up.
  virtual bool KeepWaiting(const LockWait& wait) = 0;
  // The lock came (`got_it`), or the wait ended without it.
  virtual void WaitEnds(const LockWait& wait, bool got_it) = 0;
};

struct LockRequest {
  bool for_writing = true;  // exclusive; else shared with other readers
  std::chrono::milliseconds patience{};
  std::function<void()> flush;  // runs at every step of a wait
  LockWaitObserver* observer = nullptr;
};

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), lock_file_(std::exchange(other.lock_file_, {})) {}
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Locks the whole of `fd`, open on host path `path`, from its start to its
  // end however far it grows. While another holds it, waits up to the
  // request's patience; then, or when the observer gives up, raises 70. A
  // process-owned record lock, since its holder's pid is then what another
  // run asking F_GETLK is told; the file is open only once in this program,
  // so no other close can drop it.
  static FileLock Take(int fd, const std::string& path, const LockRequest& request);

  bool held() const { return fd_ >= 0 || lock_file_.has_value(); }
  // The lock is still this run's: false when the lock file that stood in for
  // it has been taken away.
  bool Intact() const { return !lock_file_ || lock_file_->Intact(); }
  void Release();

 private:
  int fd_ = -1;                        // the record lock's file
  std::optional<LockFile> lock_file_;  // where the file system keeps no locks
};

// The lock on the file that host name `path` names, taken through `fd`, the
// file opened by that name. A file replaced since it was opened (a tool that
// rewrites it renames its copy over the name; a restore from a backup) is
// not the one to write: the lock on the old file is let go, `reopen` opens
// the name again and gives the new descriptor, and that file is locked in its
// place, within the same patience. A name replaced again and again raises 70.
FileLock LockByName(int fd, const std::string& path, LockRequest request,
                    const std::function<int()>& reopen);

// Who holds the lock that a run on `fd` (open on `path`) would wait for,
// taking nothing.
LockHolder WhoHoldsLock(int fd, const std::string& path, bool for_writing);

// The lock file that stands in for the lock on `path`.
std::string LockFilePath(const std::string& path);

// `fd` is still the file that `path` names (the same device and inode): false
// when the name has been removed, or now names another file.
bool NameStillNames(int fd, const std::string& path);

}  // namespace setupcnv
