#include "files/held_back.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "errors/run_error.h"
#include "files/access_refusal.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

constexpr int kStandInFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kMostLinks = 40;  // as the kernel follows them
constexpr mode_t kCreatedMode = 0666;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where an O_CREAT open of `path` would make the file: through every link at
// its end, as the open follows them. Empty when something is there already.
std::string CreatedPath(const std::string& path) {
  std::string target = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
      if (errno == ENOENT) return target;
      RaiseHostError(errno, HostCall::kCreate, path);
    }
    if (!S_ISLNK(status.st_mode)) return {};
    if (links == kMostLinks) RaiseHostError(ELOOP, HostCall::kCreate, path);
    char link[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0) RaiseHostError(errno, HostCall::kCreate, path);
    const std::string points_to(link, static_cast<std::size_t>(length));
    if (points_to.starts_with('/')) {
      target = points_to;
    } else {
      target = DirectoryOf(target);
      target.append("/").append(points_to);
    }
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

mode_t CheckCreate(const std::string& path) {
  const std::string target = CreatedPath(path);
  if (!target.empty()) {
    const std::string directory = DirectoryOf(target);
    // A missing directory, one that may not be written, a read-only file
    // system: each fails the creation with the errno the open would give.
    if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      const int failure = errno;
      RaiseError(HostErrorNumber(failure, HostCall::kCreate),
                 RefusalContext(path, Refused::kCreate, failure));
    }
  }
  // The run holds the new file and then its directory, for their syncs.
  UniqueFd created(open("/dev/null", O_WRONLY | kStandInFlags));
  if (created.get() < 0) {
    const int failure = errno;
    RaiseError(HostErrorNumber(failure, HostCall::kCreate),
               RefusalContext(path, Refused::kCreate, failure));
  }
  UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | kStandInFlags));
  return kCreatedMode & ~CurrentUmask();
}

struct stat CreatedStatus(const std::string& path, mode_t mode) {
  struct stat status {};
  status.st_mode = S_IFREG | mode;
  status.st_uid = geteuid();
  status.st_gid = getegid();
  struct stat directory {};
  if (stat(DirectoryOf(path).c_str(), &directory) == 0 && (directory.st_mode & S_ISGID) != 0)
    status.st_gid = directory.st_gid;
  return status;
}

UniqueFd OpenStandIn(StandIn stand_in) {
  const mode_t mode = stand_in.mode;
  const int flags = stand_in.flags;
  const int access = flags & O_ACCMODE;
  const bool reads = access != O_WRONLY;
  const bool writes = access != O_RDONLY;
  // The creator is the owner; the superuser is refused nothing.
  if (geteuid() != 0 && ((reads && (mode & S_IRUSR) == 0) || (writes && (mode & S_IWUSR) == 0))) {
    errno = EACCES;
    return UniqueFd();
  }
  return UniqueFd(open("/dev/null", access | kStandInFlags));
}

void CheckLockFree(int fd, bool for_writing) {
  struct flock lock {};
  lock.l_type = for_writing ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  int result;
  do result = fcntl(fd, F_OFD_GETLK, &lock);
  while (result != 0 && errno == EINTR);
  // Where the file system keeps no locks, a run uses the file as it is.
  if (result != 0 && (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP)) return;
  if (result != 0) RaiseHostError(errno, HostCall::kOpen, HostPathOf(fd));
  if (lock.l_type == F_UNLCK) return;
  ErrorContext context = HostContext(HostPathOf(fd), 0);
  // Another run's lock belongs to no process, so its holder has no pid.
  const std::string holder = lock.l_pid > 0 ? "pid " + std::to_string(lock.l_pid) : "another run";
  context.reason =
      "locked: a run would wait for " + holder + ", then stop with error 70 if it still holds it";
  RaiseError(error::kPermissionDenied, std::move(context));
}

ssize_t HeldBackWrite(off_t offset, std::size_t length) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return static_cast<ssize_t>(length);
  const auto most = static_cast<off_t>(limit.rlim_cur);
  if (offset >= most) {
    errno = EFBIG;
    return -1;
  }
  return static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(length), most - offset));
}

}  // namespace setupcnv
