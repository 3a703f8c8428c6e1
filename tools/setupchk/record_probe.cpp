#include "record_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "errors/run_error.h"
#include "files/access_refusal.h"
#include "files/host_errors.h"
#include "files/host_names.h"
#include "host_input.h"

namespace setupcnv {
namespace {

bool IsRefusal(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ETXTBSY;
}

bool Allows(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// A new entry needs a directory that may be written and searched.
void ProbeCreate(const std::string& path) {
  std::string directory = std::filesystem::path(path).parent_path();
  if (directory.empty()) directory = "/";
  if (!Allows(directory, W_OK | X_OK)) {
    const int failure = errno;
    RaiseError(HostErrorNumber(failure, HostCall::kCreate),
               RefusalContext(path, Refused::kCreate, failure));
  }
}

// The run's order of access: reading and writing, writing only, reading only.
void ProbeAccess(RecordFileProbe& probe) {
  if (Allows(probe.host_path, R_OK | W_OK)) return;
  const int refusal = errno;
  if (!IsRefusal(refusal)) RaiseHostError(refusal, HostCall::kOpen, probe.host_path);
  if (Allows(probe.host_path, W_OK)) {
    probe.readable = false;
    return;
  }
  if (!Allows(probe.host_path, R_OK)) RaiseHostError(errno, HostCall::kOpen, probe.host_path);
  probe.writable = false;
  probe.write_refusal = HostErrorNumber(refusal, HostCall::kOpen);
}

}  // namespace

RecordFileProbe ProbeRecordFile(std::string_view name) {
  const HostMatch match = FindFileToOpen(ParseHostName(name), FileMatch::kLetterCaseOnly);
  RecordFileProbe probe;
  probe.host_path = match.path;
  struct stat status {};
  if (match.result == HostMatch::kFound && stat(match.path.c_str(), &status) != 0) {
    // A dangling link names a missing file too.
    if (errno != ENOENT) RaiseHostError(errno, HostCall::kOpen, match.path);
    probe.exists = false;
  }
  if (match.result == HostMatch::kMissingFile) probe.exists = false;
  if (!probe.exists) {
    ProbeCreate(match.path);
    return probe;
  }
  // Opened for writing, a directory is refused by the host; anything else that
  // is no regular file is refused by the run once it is open.
  if (S_ISDIR(status.st_mode)) RaiseHostError(EISDIR, HostCall::kOpen, match.path);
  if (!S_ISREG(status.st_mode)) {
    ErrorContext context = HostContext(match.path, 0);
    context.reason = "not a regular file";
    RaiseError(error::kPathFileAccessError, std::move(context));
  }
  ProbeAccess(probe);
  probe.length = status.st_size;
  return probe;
}

}  // namespace setupcnv
