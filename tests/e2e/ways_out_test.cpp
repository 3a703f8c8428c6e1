// Every way the program can end, in a real terminal: the hand-off after an
// error, the fatal end when the main program cannot start, the break end, a
// load that fails after the point of no return, and death by a signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// The defaults of WorkspaceTest apply: SETUP.TXT holds one line and there is no main program. A
// test that expects a hand-off must therefore write one itself.
class WaysOutTest : public WorkspaceTest {
 protected:
  // Runs setupcnv in the workspace, its mode saved before and after;
  // `redirect` is appended to the command line.
  std::unique_ptr<TmuxSession> Start(const std::string& redirect = "") {
    return StartIn(workspace_, SetupcnvCommand() + " " + redirect);
  }
};

// Accepts whatever address is reported, so long as both halves are four upper-case hex digits, as
// in 0A3F:01C2.
const std::regex kFileNotFoundReport(
    "File not found in line No line number in module SETUPCNV at address [0-9A-F]{4}:[0-9A-F]{4}");

TEST_F(WaysOutTest, MissingSetupFileHandsOffAtOnceWithTheScreenAsItWas) {
  workspace_.WriteStandIn();
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendText("NOPE.TXT");
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_NE(tmux->Row(8).find("Enter name of file to convert"), std::string::npos);
  // The bracket is in column 33 and the name starts in column 34: one bracket, eight characters
  // and one blank make the ten cells.
  EXPECT_EQ(CellText(*tmux, 9, 33, 10), "[NOPE.TXT ");
  EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
  ExpectTerminalRestored(workspace_);
}

TEST_F(WaysOutTest, OtherErrorsShowTheirLineThenAnyKeyHandsOff) {
  struct Case {
    std::string setup_file_name;
    std::string expected_line;
  };
  const Case cases[] = {
      {"EMPTY.TXT", ErrorLineOnScreen(62)},
      {"NODIR\\X.TXT", ErrorLineOnScreen(76)},
      {"BAD+NAME.TXT", ErrorLineOnScreen(64)},
  };
  workspace_.WriteStandIn();
  workspace_.Write("EMPTY.TXT", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup_file_name);
    auto tmux = Start();
    WaitForPrompt(*tmux);
    tmux->SendText(c.setup_file_name);
    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(tmux->WaitForText(c.expected_line)) << Dump(*tmux);
    // Comparing the whole row, and finding the next one empty, shows that the prompt screen has
    // gone and the error line stands alone.
    EXPECT_EQ(tmux->Row(1), c.expected_line);
    EXPECT_EQ(tmux->Row(2), "");
    TmuxCell cell = tmux->CellAt(1, 1);
    EXPECT_TRUE(cell.fg == 7 || cell.fg == -1) << cell.fg;
    EXPECT_TRUE(cell.bg == 0 || cell.bg == -1) << cell.bg;
    // Checked before the key is sent; otherwise a run that did not wait at all would pass too.
    EXPECT_TRUE(StillRunning(*tmux));
    tmux->SendKeys({"F5"});  // any key, extended ones included
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
  }
}

TEST_F(WaysOutTest, KeyTypedAheadEndsTheErrorWaitAtOnce) {
  workspace_.WriteStandIn();
  workspace_.Write("SETUP.TXT", "");
  auto tmux = Start();
  WaitForPrompt(*tmux);
  // The x is sent along with Enter, before the error line has been seen, and no other key follows.
  // The run can end only if the early key is kept and answers the wait.
  tmux->SendKeys({"Enter", "x"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
}

TEST_F(WaysOutTest, MissingMainProgramAfterNormalRunEndsFatally) {
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << Dump(*tmux);
  // One copy of the screen serves both the search and the failure message, so they cannot differ.
  std::string screen = Dump(*tmux);
  EXPECT_TRUE(std::regex_search(screen, kFileNotFoundReport)) << screen;
  // The conversion was complete before the main program was looked for, so its one record stays
  // although the run ends fatally.
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
  EXPECT_TRUE(StillRunning(*tmux));
  PressKeyAtThePrompt(*tmux, "Space");
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
  ExpectTerminalRestored(workspace_);
}

TEST_F(WaysOutTest, MissingMainProgramAfterAnErrorEndsFatallyAfterTheKey) {
  workspace_.Write("SETUP.TXT", "");
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("Error  62  occured")) << Dump(*tmux);
  // Two waits follow each other here: this key ends the one after the error line, and a second key
  // must end the one after the fatal report.
  tmux->SendKeys({"a"});
  ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << Dump(*tmux);
  EXPECT_TRUE(std::regex_search(Dump(*tmux), kFileNotFoundReport)) << Dump(*tmux);
  PressKeyAtThePrompt(*tmux, "b");
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
}

TEST_F(WaysOutTest, FatalReportGoesToRedirectedStandardOutputWithoutKeyWait) {
  auto tmux = Start("> report.txt");
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  // No key is sent after Enter, so the exit itself shows that the report did not wait for one.
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
  std::string report = workspace_.Read("report.txt");
  EXPECT_TRUE(report.starts_with("\r\nFile not found in line No line number in module SETUPCNV"))
      << report;
  EXPECT_TRUE(report.ends_with("\r\n")) << report;
  EXPECT_EQ(report.find("Hit any key"), std::string::npos);
}

TEST_F(WaysOutTest, MainProgramThatCannotBeStartedIsReportedBeforeThePointOfNoReturn) {
  struct Case {
    std::string name;
    std::function<void(const Workspace&)> make;
    std::string error_line;
    std::string report;
  };
  // The first file gets no chmod and so has no execute bit; the second name belongs to a
  // directory. Both are found under the main program's name but cannot be run.
  const Case cases[] = {
      {"not executable",
       [](const Workspace& w) { w.Write("FLNGWRKS.EXE", "#!/bin/sh\nexit 42\n"); },
       "Error  75  occured", "Path/File access error in line"},
      {"a directory", [](const Workspace& w) { mkdir(w.HostPath("flngwrks").c_str(), 0755); },
       "Error  75  occured", "Path/File access error in line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's workspace is left alone: a FLNGWRKS.EXE from the first case would still be
    // there beside the second case's directory.
    Workspace fresh;
    fresh.WriteConfig("", "");
    fresh.Write("SETUP.TXT", SetupLine({{"Silver Arrow"}}) + "\r\n");
    c.make(fresh);
    TmuxOptions options;
    options.working_directory = fresh.path();
    TmuxSession tmux(SetupcnvCommand(), options);
    WaitForPrompt(tmux);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText(c.error_line)) << Dump(tmux);
    tmux.SendKeys({"a"});
    ASSERT_TRUE(tmux.WaitForText(c.report)) << Dump(tmux);
    PressKeyAtThePrompt(tmux, "b");
    EXPECT_EQ(tmux.WaitForExit(), 255) << Dump(tmux);
  }
}

TEST_F(WaysOutTest, MainProgramFoundInAnyLetterCase) {
  workspace_.Write("FlngWrks.Exe", "#!/bin/sh\nexit 43\n");
  chmod(workspace_.HostPath("FlngWrks.Exe").c_str(), 0755);
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), 43) << Dump(*tmux);
}

TEST_F(WaysOutTest, LoadFailureAfterThePointOfNoReturn) {
  struct Case {
    std::string name;
    std::string contents;
  };
  // Both files get execute bits, so only the load itself can fail. A start that fell back to the
  // shell, as execvp does, would run the first one and end with 0. In the second, the literal is
  // split after \x7f because E is a hex digit and would join the escape; 7 and 57 bytes make 64.
  const Case cases[] = {
      {"text without #!", "echo hello\n"},
      {"binary for another machine", std::string("\x7f"
                                                 "ELF\x01\x02\x01",
                                                 7) +
                                         std::string(57, '\x01')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_.Write("flngwrks", c.contents);
    chmod(workspace_.HostPath("flngwrks").c_str(), 0755);
    auto tmux = Start();
    WaitForPrompt(*tmux);
    tmux->SendKeys({"Enter"});
    EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
    // The text is looked for after the exit status is in, so it must still be on the screen once
    // the program has ended.
    ASSERT_TRUE(tmux->WaitForText("run-time error R6006")) << Dump(*tmux);
    EXPECT_TRUE(tmux->WaitForText("- bad format on exec")) << Dump(*tmux);
    ExpectTerminalRestored(workspace_);
  }
}

TEST_F(WaysOutTest, CtrlCAtThePromptIsTheBreakEnd) {
  workspace_.WriteStandIn();
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendText("SET");
  tmux->SendKeys({"C-c"});
  ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << Dump(*tmux);
  // The three typed characters start in column 34, and the seven of *Break* follow directly,
  // without a new line.
  EXPECT_EQ(CellText(*tmux, 9, 34, 10), "SET*Break*");
  EXPECT_TRUE(StillRunning(*tmux));
  PressKeyAtThePrompt(*tmux, "Enter");
  EXPECT_EQ(tmux->WaitForExit(), 0) << Dump(*tmux);
  EXPECT_FALSE(workspace_.Exists("handoff-args.txt"));
  ExpectTerminalRestored(workspace_);
}

TEST_F(WaysOutTest, SignalsLeaveTheTerminalInItsOriginalMode) {
  struct Case {
    std::string name;
    std::string setup;
    int signal;
  };
  const Case cases[] = {
      {"SIGTERM at the prompt", "", SIGTERM},
      {"SIGHUP at the prompt", "", SIGHUP},
      {"SIGTERM in the error wait", "EMPTY", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The + binds tighter than the ?:, so the line end belongs to the second choice only and the
    // EMPTY case gets a file of no bytes.
    workspace_.Write("SETUP.TXT", c.setup == "EMPTY" ? "" : SetupLine({{"Arkle"}}) + "\r\n");
    auto tmux = Start();
    WaitForPrompt(*tmux);
    if (c.setup == "EMPTY") {
      tmux->SendKeys({"Enter"});
      ASSERT_TRUE(tmux->WaitForText("Error  62")) << Dump(*tmux);
    }
    ASSERT_TRUE(tmux->SignalProgram(c.signal));
    // The usual form for death by a signal: SIGTERM, 15, gives 143 and SIGHUP, 1, gives 129.
    EXPECT_EQ(tmux->WaitForExit(), 128 + c.signal) << Dump(*tmux);
    ExpectTerminalRestored(workspace_);
  }
}

TEST_F(WaysOutTest, SigtermWhileTheConversionWaitsForItsInput) {
  // SetUp has already written a plain SETUP.TXT, and mkfifo fails on a name that exists.
  std::remove(workspace_.HostPath("SETUP.TXT").c_str());
  ASSERT_EQ(mkfifo(workspace_.HostPath("SETUP.TXT").c_str(), 0644), 0);
  // Opening a FIFO for both reading and writing does not wait for a partner on Linux. It also
  // keeps a writer open, so the program meets no end of file after the one line but blocks for
  // more. O_CLOEXEC keeps the descriptor out of programs started later.
  int feed = open(workspace_.HostPath("SETUP.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  std::string line = SetupLine({{"Arkle"}, "F", "07", "0", "ASCOT   ", " 1"}) + "\r\n";
  // The line is 230 columns and a CR LF, 232 bytes, which fits in the pipe's buffer, so the write
  // returns before anyone reads.
  ASSERT_EQ(write(feed, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  // Once the line's race is on the screen it has been read, and the program is at or near its wait
  // for the next.
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  ASSERT_TRUE(tmux->SignalProgram(SIGTERM));
  EXPECT_EQ(tmux->WaitForExit(std::chrono::milliseconds(2000)), 128 + SIGTERM) << Dump(*tmux);
  close(feed);
  ExpectTerminalRestored(workspace_);
  // The record of the line read before the signal is in the file, whole.
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
}

}  // namespace
}  // namespace setupcnv::testing
