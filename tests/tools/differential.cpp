#include "tools/differential.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/headless_run.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"

namespace setupcnv::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every entry under the workspace as one line of what can change: its kind,
// mode, size, modification time, link target and a hash of what it holds. A
// FIFO is never opened (that would meet its writer), and its time is left out:
// a writer beside setupchk sets it when setupchk reads, as a run would.
std::map<std::string, std::string> Snapshot(const Workspace& workspace) {
  std::map<std::string, std::string> tree;
  const auto describe = [&](const std::string& path, const std::string& name) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return;
    std::ostringstream line;
    line << std::oct << status.st_mode << std::dec << " " << status.st_size << " bytes";
    if (!S_ISFIFO(status.st_mode))
      line << ", modified " << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode)) line << ", hash " << std::hash<std::string>{}(ReadFile(path));
    if (S_ISLNK(status.st_mode)) line << " -> " << fs::read_symlink(path).string();
    tree[name] = line.str();
  };
  describe(workspace.path(), ".");
  std::error_code failed;
  for (auto it = fs::recursive_directory_iterator(workspace.path(), failed);
       it != fs::recursive_directory_iterator(); it.increment(failed))
    describe(it->path(), it->path().lexically_relative(workspace.path()));
  return tree;
}

// In the child, just before the program starts.
void TakeConditions(const Conditions& conditions) {
  // Only 0-2 count toward a limit on descriptors, as in a shell.
  close_range(3, ~0U, 0);
  if (!conditions.locale.empty()) setenv("LC_ALL", conditions.locale.c_str(), 1);
  if (conditions.umask) umask(*conditions.umask);
  const auto limit = [](int resource, std::optional<rlim_t> value) {
    if (!value) return;
    const rlimit lowered{*value, *value};
    if (setrlimit(resource, &lowered) != 0) _exit(124);
  };
  limit(RLIMIT_NOFILE, conditions.open_files);
  limit(RLIMIT_FSIZE, conditions.file_size);
}

// Starts the program beside, when there is one; kills it when this ends.
class BesideProgram {
 public:
  BesideProgram(const Beside& beside, const Workspace& workspace)
      : pid_(beside ? beside(workspace) : -1) {}
  ~BesideProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BesideProgram(const BesideProgram&) = delete;
  BesideProgram& operator=(const BesideProgram&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

struct CheckerRun {
  std::optional<int> exit_code;  // none: killed at its time-out
  std::string out;
  double seconds = 0;
};

// setupchk in the workspace with the typed name as its one argument, with no
// terminal, its output caught outside the workspace.
CheckerRun RunChecker(const Workspace& workspace, const Differential& how) {
  ScratchDirectory output;
  const std::string out_path = output.HostPath("out");
  std::string program = BinaryPath("tools/setupchk");
  std::string typed = how.typed;
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (how.conditions.unprivileged && !BecomeUnprivileged(program.c_str()))
      _exit(kNotRunnableUnprivileged);
    if (chdir(workspace.path().c_str()) != 0) _exit(126);
    TakeConditions(how.conditions);
    char* argv[] = {program.data(), typed.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  CheckerRun run;
  int status = 0;
  const auto deadline = started + std::chrono::seconds(how.checker_timeout_seconds);
  while (waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.out = ReadFile(out_path);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(out_path);
  return run;
}

// What setupchk's summary, its last line, says a run would do. A run that would
// end itself instead of handing off to the main program is said with its
// "exit code N".
Outcome ForeseenOutcome(const std::string& out) {
  const std::size_t last = out.rfind('\n', out.size() < 2 ? 0 : out.size() - 2);
  const std::string summary = last == std::string::npos ? out : out.substr(last + 1);
  Outcome outcome;
  std::smatch match;
  if (std::regex_search(summary, match, std::regex("exit code (\\d+)")))
    outcome.exit_code = std::stoi(match[1]);
  if (summary.find(": a run would start the main program at once") != std::string::npos) {
    outcome.error = 53;
    return outcome;
  }
  if (std::regex_search(summary, match, std::regex(": a run would append (\\d+) record")))
    outcome.records = std::stoll(match[1]);
  else
    ADD_FAILURE() << "no summary in: " << out;
  if (std::regex_search(summary, match, std::regex(", then stop .* with error (\\d+)")))
    outcome.error = std::stoi(match[1]);
  return outcome;
}

int ExitCodeFor(const Outcome& outcome) {
  if (outcome.error == 53 && !outcome.exit_code) return 2;
  return outcome.error == 0 && !outcome.exit_code ? 0 : 1;
}

std::int64_t WholeRecords(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::int64_t>(status.st_size) / static_cast<std::int64_t>(kRecordLength);
}

// A run given the typed name at its prompt and any key at its error screen. It
// stops with no message only when it finds no setup file: it appends nothing then,
// where every other way through appends a record or shows an error.
Outcome RunOutcome(const Workspace& workspace, const Differential& how,
                   const std::string& race_setup) {
  const std::int64_t before = WholeRecords(workspace.HostPath(race_setup));
  HeadlessOptions options = Keys(how.typed + "\nx");
  options.unprivileged = how.conditions.unprivileged;
  options.in_child = [&] { TakeConditions(how.conditions); };
  const HeadlessOutcome run = RunHeadless(workspace, options);
  EXPECT_NE(run.status, kTimedOut) << "the run did not end";
  EXPECT_NE(run.status, kNotRunnableUnprivileged);
  Outcome outcome;
  if (run.status != kStandInExitCode) outcome.exit_code = run.status;
  outcome.records = WholeRecords(workspace.HostPath(race_setup)) - before;
  std::smatch match;
  if (std::regex_search(run.err, match, std::regex("Error  (\\d+)  occured")))
    outcome.error = std::stoi(match[1]);
  else if (outcome.records == 0 && !outcome.exit_code)
    outcome.error = 53;
  return outcome;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << outcome.records << " records, error " << outcome.error;
  if (outcome.exit_code) out << ", exit code " << *outcome.exit_code;
  return out;
}

std::optional<std::string> UnprivilegedUnavailable() {
  for (const char* program : {"setupcnv", "tools/setupchk"}) {
    if (!CanRunUnprivileged(BinaryPath(program)))
      return std::string("the unprivileged user cannot run ") + program + " here";
  }
  return std::nullopt;
}

Comparison ExpectSetupchkForesees(const Workspace& workspace, const Differential& how,
                                  const std::string& race_setup) {
  Comparison comparison;
  // The unprivileged user works in the workspace, and the stand-in writes there.
  if (how.conditions.unprivileged) chmod(workspace.path().c_str(), 0777);
  const auto before = Snapshot(workspace);
  CheckerRun check;
  {
    BesideProgram beside(how.beside, workspace);
    comparison.beside_pid = beside.pid();
    check = RunChecker(workspace, how);
  }
  EXPECT_EQ(Snapshot(workspace), before) << "setupchk changed the workspace";
  comparison.checker_out = check.out;
  comparison.checker_seconds = check.seconds;
  if (!check.exit_code) {
    ADD_FAILURE() << "setupchk did not end in " << how.checker_timeout_seconds
                  << " s; it said: " << check.out;
  } else {
    comparison.foreseen = ForeseenOutcome(check.out);
    EXPECT_EQ(*check.exit_code, ExitCodeFor(comparison.foreseen)) << check.out;
  }
  {
    BesideProgram beside(how.beside, workspace);
    comparison.run = RunOutcome(workspace, how, race_setup);
  }
  EXPECT_EQ(comparison.run, comparison.foreseen) << "setupchk said:\n" << check.out;
  return comparison;
}

std::string Line(std::string race_number) {
  SetupLineFields fields;
  fields.names = {"Arkle"};
  fields.race_number = std::move(race_number);
  return SetupLine(fields);
}

std::string Dos(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ThreeLines() { return Dos({Line(" 1"), Line(" 2"), Line(" 3")}); }

std::string ConfigBytes(std::string_view root_dir, std::string_view sub_dir) {
  Workspace scratch;
  scratch.WriteConfig(root_dir, sub_dir);
  return scratch.Read("fwconfig.sys");
}

}  // namespace setupcnv::testing
