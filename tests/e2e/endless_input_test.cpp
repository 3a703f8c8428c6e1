// A setup file that never ends and never makes the reader wait, such as
// /dev/zero: its NULs are dropped for as long as they come, and a signal still
// ends the run at once with the terminal given back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/process_state.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// A child that fills the FIFO at `path` with NULs until nobody reads it.
class NulFeeder {
 public:
  explicit NulFeeder(const std::string& path) : pid_(fork()) {
    if (pid_ != 0) return;
    int fd = open(path.c_str(), O_WRONLY);
    static const char kZeros[65536] = {};
    while (fd >= 0 && write(fd, kZeros, sizeof kZeros) > 0) {
    }
    _exit(0);
  }
  ~NulFeeder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  NulFeeder(const NulFeeder&) = delete;
  NulFeeder& operator=(const NulFeeder&) = delete;

 private:
  pid_t pid_;
};

constexpr long long kWellInto = 4 << 20;  // bytes

TEST(EndlessInputTest, ASignalEndsAConversionOfEndlessNulsAtOnce) {
  struct Case {
    std::string name;
    std::string typed;
    bool fifo;
    int signal;
  };
  const Case cases[] = {
      {"/dev/zero, SIGTERM", "/dev/zero", false, SIGTERM},
      {"/dev/zero, SIGHUP", "/dev/zero", false, SIGHUP},
      {"a pipe of NULs, SIGINT", "nuls", true, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    std::unique_ptr<NulFeeder> feeder;
    if (c.fifo) {
      ASSERT_EQ(mkfifo(workspace.HostPath("NULS").c_str(), 0644), 0);
      feeder = std::make_unique<NulFeeder>(workspace.HostPath("NULS"));
    }
    auto tmux = StartIn(workspace, SetupcnvCommand());
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(*tmux));
    const pid_t program = tmux->ProgramPid();
    ASSERT_NE(program, 0);
    tmux->SendText(c.typed);
    tmux->SendKeys({"Enter"});
    // Well into the NULs: megabytes of them read.
    EXPECT_TRUE(TmuxSession::WaitFor([&] { return BytesRead(program) > kWellInto; }))
        << Dump(*tmux);
    ASSERT_FALSE(tmux->exited()) << Dump(*tmux);
    ASSERT_TRUE(tmux->SignalProgram(c.signal));
    EXPECT_EQ(tmux->WaitForExit(std::chrono::milliseconds(1000)), 128 + c.signal) << Dump(*tmux);
    // One that does not answer must not outlive the test.
    if (!tmux->exited()) tmux->SignalProgram(SIGKILL);
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalRestored(workspace));
    EXPECT_EQ(workspace.Read("racesetu.fil"), "");
  }
}

}  // namespace
}  // namespace setupcnv::testing
