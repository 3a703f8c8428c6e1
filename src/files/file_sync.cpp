#include "files/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errors/run_error.h"
#include "files/host_errors.h"
#include "files/host_file.h"

namespace setupcnv {
namespace {

// `sync` (fsync or fdatasync) of `fd`, retried when a signal cuts it short: 0
// when it is done or the file system keeps nothing to sync, else errno.
int Synced(int (*sync)(int), int fd) {
  int result;
  do result = sync(fd);
  while (result != 0 && errno == EINTR);
  return result == 0 || errno == EINVAL ? 0 : errno;
}

// fsync: the file's own entry (its length, its times) as well as its data.
void SyncAll(int fd, const std::string& path) {
  if (const int failure = Synced(fsync, fd); failure != 0)
    RaiseHostError(failure, HostCall::kWrite, path);
}

// The directory that holds `path` (a host path that names a file).
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

UniqueFd OpenDirectory(const std::string& path) {
  int fd;
  do fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

}  // namespace

int SyncData(int fd) { return Synced(fdatasync, fd); }

void RaiseSyncFailure(int errno_value, const std::string& path) {
  ErrorContext context = HostContext(path, errno_value);
  context.reason = "what was written may not be on the disk: " + context.reason;
  RaiseError(HostErrorNumber(errno_value, HostCall::kWrite), std::move(context));
}

void DeferredSyncs::Sync(int fd) {
  const int failure = SyncData(fd);
  if (failure == 0 || errno_value_ != 0) return;
  errno_value_ = failure;
  path_ = HostPathOf(fd);
}

void DeferredSyncs::RaiseFailure() {
  if (errno_value_ == 0) return;
  RaiseSyncFailure(std::exchange(errno_value_, 0), path_);
}

void SyncCreatedFile(int fd, const std::string& path) {
  SyncAll(fd, path);
  const std::string directory_path = DirectoryOf(path);
  const UniqueFd directory = OpenDirectory(directory_path);
  if (directory.get() >= 0) SyncAll(directory.get(), directory_path);
}

void StartWriteBack(int fd, off_t offset, off_t length) {
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

}  // namespace setupcnv
