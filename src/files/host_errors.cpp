/*
 * Turns an errno and the kind of call that failed into a run-time error number by a first-match
 * search of a constant table. The raising functions pass that number on, one of them with a
 * context built from the path and the host's reason text. A descriptor's path can be recovered
 * through /proc for callers that hold no name. Nothing here reads errno itself, so callers hand
 * over the value they saved.
 */
#include "files/host_errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "errors/escape.h"
#include "errors/run_error.h"

namespace setupcnv {
namespace {

struct HostErrorMapping {
  std::optional<HostCall> call;  // none: whatever the call
  int errno_value;
  int number;
};

// Entries for one call come before the general ones, so they take precedence.
constexpr HostErrorMapping kHostErrors[] = {
    // The main program knows only three outcomes: refused, no handle, not there.
    {HostCall::kOpenProgram, EACCES, error::kPathFileAccessError},
    {HostCall::kOpenProgram, EPERM, error::kPathFileAccessError},
    {HostCall::kOpenProgram, EMFILE, error::kTooManyFiles},
    {HostCall::kOpenProgram, ENFILE, error::kTooManyFiles},
    // O_CREAT reports a missing directory on the way as ENOENT.
    {HostCall::kCreate, ENOENT, error::kPathNotFound},
    {HostCall::kCreate, ENOSPC, error::kTooManyFiles},
    {HostCall::kCreate, EDQUOT, error::kTooManyFiles},
    {HostCall::kWrite, ENOSPC, error::kDiskFull},
    {HostCall::kWrite, EFBIG, error::kDiskFull},
    {HostCall::kWrite, EDQUOT, error::kDiskFull},
    {std::nullopt, ENOENT, error::kFileNotFound},
    {std::nullopt, ENOTDIR, error::kPathNotFound},
    {std::nullopt, EMFILE, error::kTooManyFiles},
    {std::nullopt, ENFILE, error::kTooManyFiles},
    {std::nullopt, EACCES, error::kPathFileAccessError},
    {std::nullopt, EPERM, error::kPathFileAccessError},
    {std::nullopt, EISDIR, error::kPathFileAccessError},
    {std::nullopt, EROFS, error::kPermissionDenied},
    // Held by another program: a running executable, a busy device, a mandatory lock.
    {std::nullopt, ETXTBSY, error::kPermissionDenied},
    {std::nullopt, EBUSY, error::kPermissionDenied},
    {std::nullopt, EAGAIN, error::kPermissionDenied},
    {std::nullopt, ENOMEM, error::kOutOfMemory},
    {std::nullopt, EIO, error::kDeviceIoError},
};

}  // namespace

int HostErrorNumber(int errno_value, HostCall call) {
  const bool program = call == HostCall::kOpenProgram;
  // A row without a call serves every call but kOpenProgram, which matches its own rows alone.
  // EROFS gives kPermissionDenied for kOpen, but for kOpenProgram it passes the general row by and
  // ends as kFileNotFound.
  for (const HostErrorMapping& mapping : kHostErrors)
    if (mapping.errno_value == errno_value && (mapping.call ? *mapping.call == call : !program))
      return mapping.number;
  // An errno with no matching row still gets a number: EFBIG from kRead becomes kDeviceIoError.
  return program ? error::kFileNotFound : error::kDeviceIoError;
}

void RaiseHostError(int errno_value, HostCall call, SourcePoint where) {
  RaiseError(HostErrorNumber(errno_value, call), where);
}

void RaiseHostError(int errno_value, HostCall call, std::string_view path, SourcePoint where) {
  RaiseError(HostErrorNumber(errno_value, call), HostContext(path, errno_value), where);
}

ErrorContext HostContext(std::string_view path, int errno_value) {
  ErrorContext context;
  // Only the shown name is escaped; host_path keeps the path as given.
  if (!path.empty()) context.where = Escape(path, EscapeStyle::kName);
  context.host_path = path;
  if (errno_value != 0) context.reason = Escape(std::strerror(errno_value), EscapeStyle::kText);
  return context;
}

std::string HostPathOf(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char path[4096];
  // readlink adds no terminating NUL, so the length alone bounds the result. A completely filled
  // buffer may hold a cut-off path, so it counts as unknown.
  const ssize_t length = readlink(link.c_str(), path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return {};
  return {path, static_cast<std::size_t>(length)};
}

}  // namespace setupcnv
