/*
 * Takes, probes and releases the lock on a file, using fcntl record locks first and a lock file
 * where those are refused. LockByName calls Take, then checks that the name still leads to the
 * locked file, and starts over on a reopened descriptor if not. Take repeats one attempt per step
 * until it succeeds, patience runs out or the observer gives up. WhoHoldsLock follows the same
 * order of mechanisms, so both look in the same place.
 */
#include "files/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "errors/run_error.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitStepMilliseconds = 100;
// A tool that rewrites the file replaces it once; a name that keeps changing
// under a waiting run is not worth chasing for ever.
constexpr int kMostReopens = 8;

// l_start and l_len stay zero; to fcntl a zero length means up to the end of the file, wherever
// that moves.
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Where fcntl says this: NFS without its lock daemon, some FUSE and SMB mounts.
bool KeepsNoLocks(int errno_value) {
  return errno_value == ENOLCK || errno_value == EINVAL || errno_value == EOPNOTSUPP;
}

enum class Attempt { kTaken, kHeld, kNoLocks };

// Sets `holder` only when the result is kHeld.
Attempt TryRecordLock(int fd, bool for_writing, pid_t& holder) {
  struct flock lock = WholeFile(for_writing ? F_WRLCK : F_RDLCK);
  while (fcntl(fd, F_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (KeepsNoLocks(errno)) return Attempt::kNoLocks;
    // POSIX lets a conflicting F_SETLK fail with either EAGAIN or EACCES, so both mean held.
    if (errno != EAGAIN && errno != EACCES) RaiseHostError(errno, HostCall::kOpen, HostPathOf(fd));
    // F_GETLK overwrites its argument. The holder may have let go since the refusal; then the pid
    // is 0 and the result is still kHeld, which costs one more try.
    struct flock asked = WholeFile(for_writing ? F_WRLCK : F_RDLCK);
    // Another run's lock shows its pid; another program's open-file lock shows none.
    holder = fcntl(fd, F_GETLK, &asked) == 0 && asked.l_type != F_UNLCK && asked.l_pid > 0
                 ? asked.l_pid
                 : 0;
    return Attempt::kHeld;
  }
  return Attempt::kTaken;
}

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

[[noreturn]] void RaiseLocked(const std::string& path, const char* reason) {
  ErrorContext context = HostContext(path, 0);
  context.reason = reason;
  RaiseError(error::kPermissionDenied, std::move(context));
}

}  // namespace

// The old lock is released first, or overwriting fd_ would leave it held with no owner. The
// exchange with {} matters: a moved-from optional stays engaged, and `other` would still report
// held().
FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    lock_file_ = std::exchange(other.lock_file_, {});
  }
  return *this;
}

// With a patience of 250 ms, tries fall at about 0, 100, 200 and 300 ms, and the last one raises.
// Zero patience still makes one try.
FileLock FileLock::Take(int fd, const std::string& path, const LockRequest& request) {
  FileLock lock;
  LockWait wait{.path = path, .patience = request.patience};
  const Clock::time_point start = Clock::now();
  bool waiting = false;
  std::optional<LockFile> lock_file;
  for (;;) {
    Attempt attempt = Attempt::kNoLocks;
    // Once the file system has refused record locks, later rounds go straight to the lock file.
    if (!lock_file) attempt = TryRecordLock(fd, request.for_writing, wait.holder);
    if (attempt == Attempt::kNoLocks) {
      if (!lock_file) lock_file.emplace(LockFilePath(path));
      attempt = lock_file->TryTake(wait.holder) ? Attempt::kTaken : Attempt::kHeld;
    }
    wait.waited = Since(start);
    if (attempt == Attempt::kTaken) {
      if (waiting && request.observer != nullptr) request.observer->WaitEnds(wait, true);
      if (lock_file) {
        lock.lock_file_ = std::move(lock_file);
      } else {
        lock.fd_ = fd;
      }
      return lock;
    }
    if (!waiting && request.observer != nullptr) request.observer->WaitBegins(wait);
    waiting = true;
    const bool gave_up = request.observer != nullptr && !request.observer->KeepWaiting(wait);
    if (gave_up || wait.waited >= request.patience) {
      if (request.observer != nullptr) request.observer->WaitEnds(wait, false);
      RaiseLocked(
          path, gave_up ? "locked by another run; the wait was given up" : "locked by another run");
    }
    if (request.flush) request.flush();
    // With no descriptors poll just sleeps; a signal only brings the next try forward.
    poll(nullptr, 0, kWaitStepMilliseconds);
  }
}

void FileLock::Release() {
  if (fd_ >= 0) {
    struct flock lock = WholeFile(F_UNLCK);
    // Only a descriptor that is not open can refuse, and its close has released the lock.
    fcntl(fd_, F_SETLK, &lock);
    fd_ = -1;
  }
  lock_file_.reset();  // removes it, while it is still this run's own
}

FileLock LockByName(int fd, const std::string& path, LockRequest request,
                    const std::function<int()>& reopen) {
  const Clock::time_point deadline = Clock::now() + request.patience;
  for (int reopened = 0;; ++reopened) {
    FileLock lock = FileLock::Take(fd, path, request);
    // Checked after locking, since the file may be replaced during the wait.
    if (NameStillNames(fd, path)) return lock;
    // Must precede reopen, while `fd` still refers to the locked file.
    lock.Release();
    if (reopened == kMostReopens) RaiseLocked(path, "replaced again and again by another program");
    fd = reopen();
    // The deadline is shared: after 3 s of a 5 s patience, the next Take gets 2 s.
    request.patience =
        std::max(std::chrono::milliseconds(0),
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  }
}

// F_GETLK doesn't report locks of the calling process, so a record lock of its own counts as not
// held.
LockHolder WhoHoldsLock(int fd, const std::string& path, bool for_writing) {
  struct flock asked = WholeFile(for_writing ? F_WRLCK : F_RDLCK);
  int result;
  do result = fcntl(fd, F_GETLK, &asked);
  while (result != 0 && errno == EINTR);
  if (result == 0) {
    if (asked.l_type == F_UNLCK) return {};
    return {.held = true, .pid = asked.l_pid > 0 ? asked.l_pid : 0};
  }
  if (!KeepsNoLocks(errno)) RaiseHostError(errno, HostCall::kOpen, path);
  const std::optional<pid_t> holder = LockFile::Holder(LockFilePath(path));
  if (!holder) return {};
  return {.held = true, .pid = *holder};
}

std::string LockFilePath(const std::string& path) { return path + ".lock"; }

bool NameStillNames(int fd, const std::string& path) {
  struct stat opened;
  struct stat named;
  if (fstat(fd, &opened) != 0) return false;
  // A name the host will not look up now cannot be told to have moved.
  if (stat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  // Inode numbers repeat across file systems, so the device must match too.
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace setupcnv
