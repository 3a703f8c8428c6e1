#include "process/hand_off.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/host_errors.h"
#include "files/host_names.h"
#include "process/exec_failure.h"
#include "process/process_end.h"
#include "process/stderr_lines.h"

namespace setupcnv {
namespace {

constexpr int kNoMemoryExitCode = 8;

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

// Past the point of no return a failure can no longer be a numbered error.
// The terminal is given back by now, so the line that says why goes to
// standard error, screen or not.
[[noreturn]] void LoadFailed(int reason, const std::string& path) {
  WriteAll(STDERR_FILENO, ExecFailureLine(path, reason));
  if (reason == ENOMEM) std::_Exit(kNoMemoryExitCode);
  std::string_view code = "R6005", text = "- not enough memory on exec";
  if (reason == ENOEXEC) code = "R6006", text = "- bad format on exec";
  if (reason == E2BIG) code = "R6007", text = "- bad environment on exec";
  std::string report = "\r\nrun-time error ";
  report.append(code).append("\r\n").append(text).append("\r\n");
  // The signal state is the one the program was started with by now; a closed
  // pipe must not change the exit code all the same.
  std::signal(SIGPIPE, SIG_IGN);
  WriteAll(STDOUT_FILENO, report);
  std::_Exit(kFatalExitCode);
}

}  // namespace

void HandOff(Process& process, std::string_view name) {
  const std::string path = FindProgram(name);
  CheckProgram(path);

  // A sync that fails as the files close is still an ordinary error: nothing has changed yet.
  process.files.CloseFiles();
  // The point of no return. The release puts back the terminal and the signal
  // state the program was started with, both of which exec keeps.
  process.device.Release(ConsoleDevice::ReleaseMode::kHandOff);
  WriteHeldLines(process, ConsoleDevice::ReleaseMode::kHandOff);
  std::string program_name = path;
  char* const* argv = process.argv;
  std::vector<char*> arguments;
  arguments.push_back(program_name.data());
  if (argv != nullptr && argv[0] != nullptr)
    for (char* const* arg = argv + 1; *arg != nullptr; ++arg) arguments.push_back(*arg);
  arguments.push_back(nullptr);
  execve(path.c_str(), arguments.data(), process.envp);
  LoadFailed(errno, path);
}

}  // namespace setupcnv
