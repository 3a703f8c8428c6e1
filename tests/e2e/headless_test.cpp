// Runs without a terminal: no controlling tty, keys from standard input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

struct Outcome {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;
};

// Starts setupcnv in its own session (so it has no controlling terminal), with
// `keys` as its standard input, and collects what it writes.
Outcome RunHeadless(const Workspace& workspace, const std::string& keys) {
  workspace.Write("keys.in", keys);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(workspace.path().c_str()) != 0) _exit(126);
    int in = open("keys.in", O_RDONLY);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::string program = BinaryPath("setupcnv");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = workspace.Read("out.txt");
  outcome.err = workspace.Read("err.txt");
  return outcome;
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
    workspace_.Write("SETUP.TXT", SetupLine({{"Arkle"}}) + "\r\n");
    workspace_.Write("OTHER.TXT", SetupLine({{"Mill Reef"}, "F", "05", "1"}) + "\r\n");
  }
  Workspace workspace_;
};

TEST_F(HeadlessTest, TypedNameComesFromStandardInput) {
  struct Case {
    std::string keys;
    std::string first_name;
  };
  const Case cases[] = {
      {"", "ARKLE"},    // input that runs out is Enter: the default file
      {"\n", "ARKLE"},  // LF is Enter
      {"other.txt\n", "MILL REEF"},
      {"other.txt", "MILL REEF"},       // ends with the input
      {"otx\bher.txt\n", "MILL REEF"},  // Backspace edits as at the keyboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::remove(workspace_.HostPath("racesetu.fil").c_str());
    Outcome outcome = RunHeadless(workspace_, c.keys);
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    std::string file = workspace_.Read("racesetu.fil");
    ASSERT_EQ(file.size(), 253u);
    EXPECT_EQ(file.substr(16, 20).substr(0, c.first_name.size()), c.first_name);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(HeadlessTest, ErrorLineAlsoGoesToStandardErrorAndRunOutInputEndsWithOne) {
  workspace_.Write("SETUP.TXT", "");
  Outcome outcome = RunHeadless(workspace_, "\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Error  62  occured please contact Support BBS \n");
  EXPECT_FALSE(workspace_.Exists("handoff-args.txt"));
}

TEST_F(HeadlessTest, ErrorWaitTakesTheNextByteAsTheKey) {
  workspace_.Write("SETUP.TXT", "");
  Outcome outcome = RunHeadless(workspace_, "\nx");
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
}

TEST_F(HeadlessTest, FatalReportGoesToStandardOutput) {
  std::remove(workspace_.HostPath("flngwrks").c_str());
  Outcome outcome = RunHeadless(workspace_, "\n");
  EXPECT_EQ(outcome.status, 255);
  EXPECT_TRUE(outcome.out.starts_with(
      "\r\nFile not found in line No line number in module SETUPCNV at address "))
      << outcome.out;
  EXPECT_EQ(outcome.out.find("Hit any key"), std::string::npos);
}

TEST_F(HeadlessTest, CtrlCFromStandardInputIsTheBreakEnd) {
  Outcome outcome = RunHeadless(workspace_, "SET\x03rest\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "*Break*");
  EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
}

}  // namespace
}  // namespace setupcnv::testing
