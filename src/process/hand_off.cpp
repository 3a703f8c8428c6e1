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
#include "files/dos_name.h"
#include "files/host_errors.h"
#include "files/host_names.h"
#include "process/exec_failure.h"
#include "process/process_end.h"

namespace setupcnv {
namespace {

constexpr std::size_t kLongestProgramName = 128;
constexpr int kNoMemoryExitCode = 8;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view LastComponent(std::string_view name) {
  return name.substr(name.find_last_of('\\') + 1);
}

// The host file of the main program: the normalised name (".EXE" completed),
// found in any letter case; for a name given without an extension, a host file
// of that bare name serves too, as Linux programs carry none.
std::string FindProgram(std::string_view name) {
  std::string normalised = NormaliseName(name);
  bool completed = LastComponent(normalised).find('.') == std::string_view::npos;
  std::string bare = normalised;
  if (completed) {
    normalised += ".EXE";
    if (normalised.size() > kLongestProgramName) RaiseError(error::kBadFileName);
  }
  HostMatch match = FindOnHost(normalised);
  const std::string first_path = match.path.empty() ? normalised : match.path;
  if (match.result != HostMatch::kFound && completed) match = FindOnHost(bare);
  if (match.result != HostMatch::kFound)
    RaiseError(error::kFileNotFound, HostContext(first_path, ENOENT));
  std::string_view last = LastComponent(normalised);
  if (!completed && !EndsWith(last, ".EXE") && !EndsWith(last, ".COM") && !EndsWith(last, "."))
    RaiseError(error::kBadFileMode);
  return match.path;
}

// Everything that can be checked before the point of no return.
void CheckProgram(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseHostError(errno, HostCall::kOpenProgram, path);
  struct stat info {};
  int status = fstat(fd, &info) == 0 ? 0 : errno;
  close(fd);
  if (status != 0) RaiseHostError(status, HostCall::kOpenProgram, path);
  if (S_ISDIR(info.st_mode)) RaiseError(error::kPathFileAccessError, HostContext(path, EISDIR));
  if (!S_ISREG(info.st_mode)) {
    ErrorContext context = HostContext(path, 0);
    context.reason = "not a regular file";
    RaiseError(error::kBadFileMode, std::move(context));
  }
  if (access(path.c_str(), X_OK) != 0)
    RaiseError(error::kPathFileAccessError, HostContext(path, errno));
}

// Past the point of no return a failure can no longer be a numbered error.
[[noreturn]] void LoadFailed(int reason, const std::string& path, bool headless) {
  if (headless) WriteAll(STDERR_FILENO, ExecFailureLine(path, reason));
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

  // The point of no return. The release puts back the terminal and the signal
  // state the program was started with, both of which exec keeps.
  process.files.CloseFiles();
  const bool headless = !process.console.device().has_display();
  process.console.device().Release(ConsoleDevice::ReleaseMode::kHandOff);
  std::string program_name = path;
  char* const* argv = process.argv;
  std::vector<char*> arguments;
  arguments.push_back(program_name.data());
  if (argv != nullptr && argv[0] != nullptr)
    for (char* const* arg = argv + 1; *arg != nullptr; ++arg) arguments.push_back(*arg);
  arguments.push_back(nullptr);
  execve(path.c_str(), arguments.data(), process.envp);
  LoadFailed(errno, path, headless);
}

}  // namespace setupcnv
