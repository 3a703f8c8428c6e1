// setupchk reads its input as a stream: its memory does not grow with the
// input, and an endless line ends with the run's error 5 as soon as it is too
// long.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/workspace.h"
#include "support/tmux_session.h"
#include "tools/differential.h"

namespace setupcnv::testing {
namespace {

struct StreamedRun {
  int exit_code = -1;
  std::string out;
  // The peak of its resident memory once it has taken all its input, in KiB;
  // 0 when it ended before.
  std::int64_t peak_kib = 0;
  std::int64_t bytes_fed = 0;  // what setupchk took before it ended
};

// Whether `child` has ended, without collecting it.
bool Ended(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

// The reader of the pipe has taken every byte written to it, or has ended. What it
// takes it has read through its buffer, so its memory for that input is all in use.
bool Drained(int write_end, pid_t reader) {
  for (;;) {
    int pending = 0;
    if (ioctl(write_end, FIONREAD, &pending) != 0) return false;
    if (pending == 0) return true;
    if (Ended(reader)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The peak resident memory of `pid` in KiB, from its status. (A child's
// getrusage peak also counts the memory of the test process that forked it.)
std::int64_t PeakResidentKib(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::stoll(status.substr(at + 6));
}

// setupchk in `dir` with `arguments`, its standard input fed with `limit` bytes
// of `next_block`'s blocks, or fewer when setupchk ends before it takes them.
StreamedRun RunOnPipe(const ScratchDirectory& dir, std::vector<std::string> arguments,
                      const std::function<std::string(std::int64_t)>& next_block,
                      std::int64_t limit) {
  int input[2];
  if (pipe(input) != 0) return {};
  const std::string out_path = dir.HostPath("out");
  std::string program = BinaryPath("tools/setupchk");
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 1);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  StreamedRun run;
  // The reader's going away is a failed write here, not a signal.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  while (run.bytes_fed < limit) {
    const std::string block =
        next_block(run.bytes_fed).substr(0, static_cast<std::size_t>(limit - run.bytes_fed));
    std::size_t written = 0;
    while (written < block.size()) {
      const ssize_t count = write(input[1], block.data() + written, block.size() - written);
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    run.bytes_fed += static_cast<std::int64_t>(written);
    if (written < block.size()) break;
  }
  if (Drained(input[1], child)) run.peak_kib = PeakResidentKib(child);
  close(input[1]);
  std::signal(SIGPIPE, old_handler);
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(out_path);
  return run;
}

TEST(SetupchkStreamTest, MemoryStaysFlatAndAnEndlessLineEndsWithError5) {
  Workspace workspace;
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();  // the hand-off's check finds the main program
  const std::string line = Line(" 1") + "\r\n";
  std::string block;
  while (block.size() < 64 * 1024) block += line;
  const auto lines = [&](std::int64_t) { return block; };
  const std::vector<std::string> arguments = {"--quiet", "/dev/stdin"};

  const StreamedRun small = RunOnPipe(workspace, arguments, lines, 1024);
  EXPECT_EQ(small.exit_code, 0) << small.out;
  constexpr std::int64_t kLarge = std::int64_t{128} << 20;
  const StreamedRun large = RunOnPipe(workspace, arguments, lines, kLarge);
  EXPECT_EQ(large.exit_code, 0) << large.out;
  EXPECT_EQ(large.bytes_fed, kLarge);
  EXPECT_NE(large.out.find(": a run would append " +
                           std::to_string((kLarge + line.size() - 1) / line.size()) + " records"),
            std::string::npos)
      << large.out;
  ASSERT_NE(small.peak_kib, 0);
  EXPECT_LT(large.peak_kib - small.peak_kib, 1024)
      << small.peak_kib << " KiB for 1 KiB, " << large.peak_kib << " KiB for 128 MiB";

  // Bounded, so that a tool that reads all before it looks still ends.
  std::string xs(64 * 1024, 'x');
  const StreamedRun endless = RunOnPipe(
      workspace, arguments, [&](std::int64_t) { return xs; }, kLarge);
  EXPECT_EQ(endless.exit_code, 1);
  EXPECT_NE(endless.out.find("then stop at line 1 with error 5 Illegal function call"),
            std::string::npos)
      << endless.out;
  EXPECT_LT(endless.bytes_fed, std::int64_t{4} << 20);
}

}  // namespace
}  // namespace setupcnv::testing
