#include "files/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "errors/run_error.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

// A take-over can lose its race to another run's; after this many the lock
// counts as held, and the caller's wait tries again a moment later.
constexpr int kTakeOverTries = 3;
constexpr std::size_t kLongestText = 512;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::optional<Identity> IdentityAt(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// What a lock file says: "host pid". A holder whose text cannot be read, or
// has not been written yet, is not known (pid 0), and so is never stale.
struct LockText {
  std::string host;
  pid_t pid = 0;
  Identity identity;
};

std::optional<LockText> ReadLockText(const std::string& path) {
  int fd;
  do fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  LockText text;
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    const std::optional<Identity> identity = IdentityAt(path);
    if (!identity) return std::nullopt;
    text.identity = *identity;
    return text;
  }
  struct stat status;
  char bytes[kLongestText];
  ssize_t length = fstat(fd, &status) == 0 ? read(fd, bytes, sizeof bytes) : -1;
  close(fd);
  if (length < 0) return std::nullopt;
  text.identity = IdentityOf(status);
  const std::string content(bytes, static_cast<std::size_t>(length));
  const std::size_t space = content.rfind(' ');
  if (space == std::string::npos || content.empty() || content.back() != '\n') return text;
  char* end = nullptr;
  const long pid = std::strtol(content.c_str() + space + 1, &end, 10);
  if (pid <= 0 || *end != '\n') return text;
  text.host = content.substr(0, space);
  text.pid = static_cast<pid_t>(pid);
  return text;
}

// Left by a run that has died: only a pid on this host can be asked.
bool IsStale(const LockText& text) {
  return text.pid > 0 && !text.host.empty() && text.host == ThisHost() && kill(text.pid, 0) != 0 &&
         errno == ESRCH;
}

[[noreturn]] void RaiseNoLock(const std::string& path, int errno_value) {
  ErrorContext context = HostContext(path, 0);
  context.reason = std::string("the file system keeps no locks, and no lock file can be made: ") +
                   std::strerror(errno_value);
  RaiseError(error::kPermissionDenied, std::move(context));
}

// Makes `path` with `text` in it, if nothing has that name: the file
// descriptor stays open for the caller to look at, -1 with errno when it
// cannot be made.
int CreateWithText(const std::string& path, std::string_view text) {
  int fd;
  do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  errno = 0;  // a short write sets none
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    const int failure = errno != 0 ? errno : ENOSPC;
    close(fd);
    unlink(path.c_str());
    errno = failure;
    return -1;
  }
  return fd;
}

std::string OwnText() { return ThisHost() + " " + std::to_string(getpid()) + "\n"; }

bool SameLockFile(const LockText& a, const LockText& b) {
  return a.identity == b.identity && a.host == b.host && a.pid == b.pid;
}

// Removes a stale lock file. Two runs may judge the same file stale at once,
// and the one that comes second must not remove the fresh lock file the first
// has made by then: only the run that holds the break file beside it may
// remove a stale one. While it does, the stale file stays (its run is dead,
// and no other run may remove it) and no fresh one can be made under the name
// (O_EXCL fails while the stale one is there), so the file it finds there
// under the break, looked at again, is the one it removes.
void TakeOver(const std::string& path, const LockText& stale) {
  const std::string break_path = path + ".break";
  const int fd = CreateWithText(break_path, OwnText());
  if (fd < 0) {
    // Another run is at it; or one died at it, which only a stale break file says.
    const bool exists = errno == EEXIST;
    const std::optional<LockText> breaker = ReadLockText(break_path);
    if (exists && breaker && IsStale(*breaker)) unlink(break_path.c_str());
    return;
  }
  close(fd);
  const std::optional<LockText> now = ReadLockText(path);
  if (now && SameLockFile(*now, stale)) unlink(path.c_str());
  unlink(break_path.c_str());
}

}  // namespace

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)),
      held_(std::exchange(other.held_, false)),
      device_(other.device_),
      inode_(other.inode_),
      text_(std::move(other.text_)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
    device_ = other.device_;
    inode_ = other.inode_;
    text_ = std::move(other.text_);
  }
  return *this;
}

bool LockFile::TryTake(pid_t& holder) {
  holder = 0;
  for (int attempt = 0; attempt < kTakeOverTries; ++attempt) {
    const std::string text = OwnText();
    const int fd = CreateWithText(path_, text);
    if (fd >= 0) {
      struct stat status;
      const bool known = fstat(fd, &status) == 0;
      close(fd);
      held_ = true;
      device_ = known ? status.st_dev : 0;
      inode_ = known ? status.st_ino : 0;
      text_ = text;
      return true;
    }
    if (errno != EEXIST) RaiseNoLock(path_, errno);
    const std::optional<LockText> found = ReadLockText(path_);
    if (!found) continue;  // gone meanwhile: make it again
    if (!IsStale(*found)) {
      holder = found->pid;
      return false;
    }
    TakeOver(path_, *found);
  }
  return false;
}

bool LockFile::Intact() const {
  if (!held_) return false;
  const std::optional<LockText> text = ReadLockText(path_);
  return text && text->identity == Identity{device_, inode_} &&
         text->host + " " + std::to_string(text->pid) + "\n" == text_;
}

void LockFile::Remove() {
  if (Intact()) unlink(path_.c_str());
  held_ = false;
}

std::optional<pid_t> LockFile::Holder(const std::string& path) {
  const std::optional<LockText> text = ReadLockText(path);
  if (!text || IsStale(*text)) return std::nullopt;
  return text->pid;
}

}  // namespace setupcnv
