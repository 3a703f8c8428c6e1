// What a run leaves on standard error for the log once it has stopped: the
// lines a run without a terminal writes, written by a run in a terminal too,
// but only once the terminal is given back, so that none lands on the screen.
// A run started where no suite is says so in plain words.

#include <gtest/gtest.h>

#include <string>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The lines of a run started in `directory`, which held neither fwconfig.sys
// nor a main program: the error 64 of the empty configuration's data
// directory, the main program that is not there, and what that means.
std::string NoSuiteLines(const std::string& directory) {
  return ErrorLine(64) + directory + "/fwconfig.sys (RootDir \"" + Repeated("\\x00", 20) +
         "\", SubDir \"\\x00\\x00\"): \"" + Repeated("\\x00", 22) +
         "\\\\raceline.fil\": error 64 Bad file name\n" + directory +
         "/FLNGWRKS.EXE: error 53 File not found (No such file or directory)\n" +
         "setupcnv: " + directory +
         " holds no fwconfig.sys (created empty) and no flngwrks: start setupcnv in the suite's "
         "directory\n";
}

std::string RunWithStandardErrorIn(const std::string& file) {
  return ShellQuote(BinaryPath("setupcnv")) + " 2>" + ShellQuote(file);
}

TEST(StderrLinesTest, AStartOutsideASuiteSaysSoWithoutATerminal) {
  ScratchDirectory empty;
  const HeadlessOutcome outcome = RunHeadless(empty, Keys("\n"));
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, NoSuiteLines(empty.path()));
  EXPECT_TRUE(outcome.out.starts_with("\r\nFile not found in line ")) << outcome.out;
  EXPECT_EQ(empty.Read("fwconfig.sys"), "");  // left behind, empty, as a run must
}

TEST(StderrLinesTest, AStartOutsideASuiteSaysSoOnceTheTerminalIsGivenBack) {
  ScratchDirectory empty;
  TmuxOptions options;
  options.working_directory = empty.path();
  TmuxSession tmux(RunWithStandardErrorIn("run.err"), options);
  ASSERT_TRUE(tmux.WaitForText(ErrorLineOnScreen(64))) << Dump(tmux);
  // The run waits for a key: nothing of its own is on standard error yet.
  EXPECT_EQ(empty.Read("run.err"), "");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("File not found in line No line number in module SETUPCNV"))
      << Dump(tmux);
  EXPECT_EQ(empty.Read("run.err"), "");
  PressKeyAtThePrompt(tmux, "Enter");
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_EQ(empty.Read("run.err"), NoSuiteLines(empty.path()));
  EXPECT_EQ(empty.Read("fwconfig.sys"), "");
}

class StderrLinesWorkspaceTest : public WorkspaceTest {
 protected:
  StderrLinesWorkspaceTest() : WorkspaceTest("Arkle", MainProgram::kStandIn) {}
};

// The error screen's key, or a setup file that is not there, hands off to the
// main program; the lines come just before it starts.
TEST_F(StderrLinesWorkspaceTest, ARunInATerminalWritesTheHeadlessLinesBeforeTheHandOff) {
  const std::string bad_line = SetupLine({{"Arkle"}, "F", "07", "0", "ASCOT   ", "-%"}) + "\r\n";
  struct Case {
    std::string name;
    std::string typed;
    int error;  // the error screen shown, 0 for none
    std::string err;
  };
  const Case cases[] = {
      {"error 13", "BAD.TXT", 13,
       ErrorLine(13) + "BAD.TXT:1: columns 229-230 (race number) \"-%\": error 13 Type mismatch\n"},
      {"a missing setup file", "NOSUCH.TXT", 0,
       "setupcnv: NOSUCH.TXT: not found in " + workspace_.path() + "; nothing converted\n"},
  };
  workspace_.Write("BAD.TXT", bad_line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxOptions options;
    options.working_directory = workspace_.path();
    const std::string err_file = workspace_.HostPath(c.typed + ".err");
    TmuxSession tmux(RunWithStandardErrorIn(err_file), options);
    ASSERT_TRUE(tmux.WaitForText("Enter name of file to convert")) << Dump(tmux);
    tmux.SendText(c.typed);
    tmux.SendKeys({"Enter"});
    if (c.error != 0) {
      ASSERT_TRUE(tmux.WaitForText(ErrorLineOnScreen(c.error))) << Dump(tmux);
      EXPECT_EQ(workspace_.Read(c.typed + ".err"), "");
      tmux.SendKeys({"Enter"});
    }
    EXPECT_EQ(tmux.WaitForExit(), kStandInExitCode) << Dump(tmux);
    EXPECT_EQ(workspace_.Read(c.typed + ".err"), c.err);
  }
}

}  // namespace
}  // namespace setupcnv::testing
