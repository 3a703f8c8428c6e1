#pragma once
// Locks on a file as another run holds them, and the probe that tells whether
// anybody holds one a writer would wait for.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace setupcnv::testing {

// Who owns the lock, which decides what a waiting run can learn of it.
enum class LockOwner {
  kDescription,  // an open file description (OFD lock): no pid to report
  kProcess,      // this process (a record lock): the waiting run learns its pid
};

// A write lock on the whole of `path`, held until Release or the end of scope.
class HeldLock {
 public:
  // Close-on-exec, or the program under test would inherit the lock itself.
  HeldLock(const std::string& path, LockOwner owner)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const int command = owner == LockOwner::kDescription ? F_OFD_SETLK : F_SETLK;
    locked_ = fd_ >= 0 && fcntl(fd_, command, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

// Nobody holds a lock on `path` that a writer would wait for: no record lock
// of any process, this one's included, and no OFD lock. F_OFD_GETLK reports
// all of them, where F_GETLK would pass over this process's own. The probe
// runs in a child of its own: closing any descriptor of the file drops every
// record lock the closing process holds on it, whatever the descriptor was
// used for, so a probe in this process could free the very lock it looks for.
inline bool Unlocked(const std::string& path) {
  const char* name = path.c_str();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(name, O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    _exit(fd >= 0 && fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace setupcnv::testing
