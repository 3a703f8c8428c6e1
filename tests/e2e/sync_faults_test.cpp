// A sync that fails is never silent: with fdatasync failing (a shim), a run
// whose records were written but may not be on the disk says so, whatever
// error it was already on its way to show, and never hands off as if all went
// well.

#include "support/shims/sync_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

constexpr int kFatalExitCode = 255;

std::string SetupOf(int good_lines, bool type_mismatch_after) {
  std::string setup;
  for (int k = 0; k < good_lines; ++k) setup += SetupLine({}) + "\r\n";
  SetupLineFields bad;
  bad.race_number = "+&";  // error 13
  if (type_mismatch_after) setup += SetupLine(bad) + "\r\n";
  return setup;
}

class SyncFaultsTest : public WorkspaceTest {
 protected:
  SyncFaultsTest() : WorkspaceTest("Silver Arrow", MainProgram::kStandIn) {}
};

TEST_F(SyncFaultsTest, AFailedSyncIsReportedAfterTheErrorItFollowsOrInItsPlace) {
  struct Case {
    const char* name;
    const char* fault;  // for the shim; "" leaves the syncs alone
    bool type_mismatch;
    int trap_error;          // the error line's number
    const char* fatal_text;  // the fatal report's text, or nullptr for the hand-off
    int sync_error;          // the diagnostic line's number for the sync, 0 none
    int status;
  };
  const Case cases[] = {
      {"error 13, then the sync fails with EIO", "EIO", true, 13, "Device I/O error", 57,
       kFatalExitCode},
      {"error 13, then the sync fails with ENOSPC", "ENOSPC", true, 13, "Disk full", 61,
       kFatalExitCode},
      // The sync before the hand-off raises at once, so the trap takes it.
      {"every line converted, then the sync fails", "EIO", false, 57, nullptr, 57,
       kStandInExitCode},
      {"error 13 with sound syncs", "", true, 13, nullptr, 0, kStandInExitCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_.Write("racesetu.fil", "");
    workspace_.Write("SETUP.TXT", SetupOf(2, c.type_mismatch));
    HeadlessOptions options = Keys("\nx");
    const EnvironmentList environment = SyncFaultsEnvironment(c.fault);
    options.in_child = [&] { ExportEnvironment(environment); };
    const HeadlessOutcome outcome = RunHeadless(workspace_, options);

    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(ErrorLine(c.trap_error)), std::string::npos) << outcome.err;
    if (c.fatal_text != nullptr) {
      std::string report = "\r\n";
      report.append(c.fatal_text).append(" in line No line number in module SETUPCNV at address ");
      EXPECT_NE(outcome.out.find(report), std::string::npos) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, "");
    }
    const std::string sync_words = "error " + std::to_string(c.sync_error) + " ";
    const std::string sync_reason = "(what was written may not be on the disk: ";
    const std::size_t diagnostic = outcome.err.find(sync_reason);
    if (c.sync_error != 0) {
      ASSERT_NE(diagnostic, std::string::npos) << outcome.err;
      const std::size_t line_start = outcome.err.rfind('\n', diagnostic) + 1;
      EXPECT_NE(outcome.err.substr(line_start, diagnostic - line_start).find("racesetu.fil"),
                std::string::npos)
          << outcome.err;
      EXPECT_NE(outcome.err.find(sync_words, line_start), std::string::npos) << outcome.err;
    } else {
      EXPECT_EQ(diagnostic, std::string::npos) << outcome.err;
    }
    // Written they were; only the disk may have lost them.
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), 2 * kRecordLength);
  }
}

TEST_F(SyncFaultsTest, OnTheScreenTheFatalReportStandsUnderTheErrorLine) {
  workspace_.Write("SETUP.TXT", SetupOf(2, true));
  std::string command = "env";
  for (const auto& [name, value] : SyncFaultsEnvironment("EIO")) {
    std::string assignment = name;
    assignment.append("=").append(value);
    command.append(" ").append(ShellQuote(assignment));
  }
  auto tmux = StartIn(workspace_, command + " " + SetupcnvCommand());
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << Dump(*tmux);
  const ScreenRows rows = tmux->Screen();
  EXPECT_EQ(rows.at(0), ErrorLineOnScreen(13)) << Dump(*tmux);
  EXPECT_TRUE(rows.at(2).starts_with(
      "Device I/O error in line No line number in module SETUPCNV at address "))
      << Dump(*tmux);
  PressKeyAtThePrompt(*tmux, "x");
  EXPECT_EQ(tmux->WaitForExit(), kFatalExitCode);
  ExpectTerminalRestored(workspace_);
}

}  // namespace
}  // namespace setupcnv::testing
