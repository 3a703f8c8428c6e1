#include "files/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// Moves a stale lock file out of the way. Two runs may judge the same file
// stale at once; a rename moves a file only once, so only one of them takes
// it. The other, finding a fresh lock file under the name by then, has moved
// that one instead, and puts it back where its holder will look for it.
void TakeOver(const std::string& path, const LockText& stale) {
  const std::string aside = path + ".stale." + std::to_string(getpid());
  if (rename(path.c_str(), aside.c_str()) != 0) return;
  if (IdentityAt(aside) != stale.identity) {
    // Should a third run have made one in that moment, its holder learns at
    // its release that its own has gone, and says so.
    link(aside.c_str(), path.c_str());
  }
  unlink(aside.c_str());
}

}  // namespace

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)),
      held_(std::exchange(other.held_, false)),
      device_(other.device_),
      inode_(other.inode_) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

bool LockFile::TryTake(pid_t& holder) {
  holder = 0;
  for (int attempt = 0; attempt < kTakeOverTries; ++attempt) {
    int fd;
    do fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      const std::string text = ThisHost() + " " + std::to_string(getpid()) + "\n";
      struct stat status;
      const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      const int failure = written ? 0 : errno;
      fstat(fd, &status);
      close(fd);
      if (!written) {
        unlink(path_.c_str());
        RaiseNoLock(path_, failure != 0 ? failure : ENOSPC);
      }
      held_ = true;
      device_ = status.st_dev;
      inode_ = status.st_ino;
      return true;
    }
    if (errno != EEXIST) RaiseNoLock(path_, errno);
    const std::optional<LockText> text = ReadLockText(path_);
    if (!text) continue;  // gone meanwhile: make it again
    if (!IsStale(*text)) {
      holder = text->pid;
      return false;
    }
    TakeOver(path_, *text);
  }
  return false;
}

bool LockFile::Intact() const { return held_ && IdentityAt(path_) == Identity{device_, inode_}; }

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
