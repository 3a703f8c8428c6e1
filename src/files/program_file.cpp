#include "files/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/run_error.h"
#include "files/host_errors.h"
#include "files/host_names.h"

namespace setupcnv {
namespace {

// Everything that can be checked before the point of no return, none of it
// able to block: the kind of file comes from stat, so a FIFO named flngwrks
// is refused rather than opened.
void CheckProgram(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) RaiseHostError(errno, HostCall::kOpenProgram, path);
  if (S_ISDIR(info.st_mode)) RaiseError(error::kPathFileAccessError, HostContext(path, EISDIR));
  if (!S_ISREG(info.st_mode)) {
    ErrorContext context = HostContext(path, 0);
    context.reason = "not a regular file";
    RaiseError(error::kBadFileMode, std::move(context));
  }
  if (access(path.c_str(), X_OK) != 0)
    RaiseError(error::kPathFileAccessError, HostContext(path, errno));
  // A program that may be run but not read (mode 0711) is for execve to
  // load; reading it here would refuse what the system allows.
  if (access(path.c_str(), R_OK) != 0) return;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) RaiseHostError(errno, HostCall::kOpenProgram, path);
  close(fd);
}

}  // namespace

std::string FindRunnableProgram(std::string_view name) {
  std::string path = FindProgram(name);
  CheckProgram(path);
  return path;
}

}  // namespace setupcnv
