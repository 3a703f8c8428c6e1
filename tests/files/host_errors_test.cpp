#include "files/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace setupcnv {
namespace {

TEST(HostErrorNumberTest, SameErrnoMeansWhatTheCallMakesOfIt) {
  struct Case {
    int errno_value;
    HostCall call;
    int number;
  };
  const Case cases[] = {
      {ENOENT, HostCall::kOpen, error::kFileNotFound},
      {ENOENT, HostCall::kCreate, error::kPathNotFound},
      {ENOTDIR, HostCall::kOpen, error::kPathNotFound},
      {ENOSPC, HostCall::kCreate, error::kTooManyFiles},
      {ENOSPC, HostCall::kWrite, error::kDiskFull},
      {EFBIG, HostCall::kWrite, error::kDiskFull},
      {EACCES, HostCall::kOpen, error::kPathFileAccessError},
      {EROFS, HostCall::kWrite, error::kPermissionDenied},
      {EMFILE, HostCall::kOpen, error::kTooManyFiles},
      {EIO, HostCall::kRead, error::kDeviceIoError},
      {ELOOP, HostCall::kOpen, error::kDeviceIoError},
      // The main program: refused, no handle left, or else not there.
      {EACCES, HostCall::kOpenProgram, error::kPathFileAccessError},
      {ENFILE, HostCall::kOpenProgram, error::kTooManyFiles},
      {ENOENT, HostCall::kOpenProgram, error::kFileNotFound},
      {ENOTDIR, HostCall::kOpenProgram, error::kFileNotFound},
      {EIO, HostCall::kOpenProgram, error::kFileNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostErrorNumber(c.errno_value, c.call), c.number)
        << "errno " << c.errno_value << ", call " << static_cast<int>(c.call);
}

// The host's path goes into a message escaped where it is taken in, so the
// diagnostic line that shows it needs no second look.
TEST(HostContextTest, ShowsAPathThatCouldDriveATerminalEscaped) {
  const RunError error(error::kPathNotFound, {}, HostContext("/tmp/\x1B[2J", ENOENT));
  EXPECT_EQ(DiagnosticLine(error), "\"/tmp/\\x1B[2J\": error 76 Path not found (" +
                                       std::string(std::strerror(ENOENT)) + ")");
  EXPECT_EQ(error.context().host_path, "/tmp/\x1B[2J");
}

}  // namespace
}  // namespace setupcnv
