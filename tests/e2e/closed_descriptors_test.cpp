// Started with standard input, output or error closed: the run goes as if
// they were /dev/null, and nothing meant for them lands in a file the run
// opens.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

class ClosedDescriptorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.Write("SETUP.TXT", SetupLine({{"Silver Arrow"}}) + "\r\n");
  }

  std::unique_ptr<TmuxSession> Start(const std::string& redirect) {
    TmuxOptions options;
    options.working_directory = workspace_.path();
    return std::make_unique<TmuxSession>(ShellQuote(BinaryPath("setupcnv")) + " " + redirect,
                                         options);
  }

  Workspace workspace_;
};

TEST_F(ClosedDescriptorsTest, ClosedInputEndsLikeInputThatRanOut) {
  workspace_.WriteStandIn();
  for (const char* redirect : {"</dev/null", "<&-"}) {
    SCOPED_TRACE(redirect);
    std::remove(workspace_.HostPath("racesetu.fil").c_str());
    auto tmux = Start(redirect);
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), 253u);
  }
}

TEST_F(ClosedDescriptorsTest, FatalReportWithOutputAndErrorsClosedGoesNowhere) {
  auto tmux = Start(">&- 2>&-");
  ASSERT_TRUE(tmux->WaitForText("Enter name of file to convert")) << Dump(*tmux);
  tmux->SendKeys({"Enter"});  // no main program: the fatal end
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
  std::string records = workspace_.Read("racesetu.fil");
  EXPECT_EQ(records.size(), 253u);
  EXPECT_EQ(records.find("File not found"), std::string::npos);
}

// Started without a terminal and with all three closed: an error before the
// prompt is shown on standard error, and the key wait after it finds no input.
TEST_F(ClosedDescriptorsTest, ErrorLineWithEverythingClosedLandsInNoDataFile) {
  workspace_.Write("raceline.fil", "LINE");
  workspace_.Write("names.idx", "NAME");
  workspace_.MakeDirectory("racesetu.fil");  // cannot be opened: an error
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    if (chdir(workspace_.path().c_str()) != 0) _exit(126);
    for (int fd = 0; fd < 3; ++fd) close(fd);
    std::string program = BinaryPath("setupcnv");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  bool ended = TmuxSession::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the run waited for keys that could never come";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(workspace_.Read("raceline.fil"), "LINE");
  EXPECT_EQ(workspace_.Read("names.idx"), "NAME");
}

}  // namespace
}  // namespace setupcnv::testing
