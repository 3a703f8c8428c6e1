// Started with standard input, output or error closed: the run goes as if
// they were /dev/null, and nothing meant for them lands in a file the run
// opens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

class ClosedDescriptorsTest : public WorkspaceTest {
 protected:
  std::unique_ptr<TmuxSession> Start(const std::string& redirect) {
    TmuxOptions options;
    options.working_directory = workspace_.path();
    return std::make_unique<TmuxSession>(ShellQuote(BinaryPath("setupcnv")) + " " + redirect,
                                         options);
  }
};

TEST_F(ClosedDescriptorsTest, ClosedInputEndsLikeInputThatRanOut) {
  workspace_.WriteStandIn();
  for (const char* redirect : {"</dev/null", "<&-"}) {
    SCOPED_TRACE(redirect);
    std::remove(workspace_.HostPath("racesetu.fil").c_str());
    auto tmux = Start(redirect);
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
  }
}

TEST_F(ClosedDescriptorsTest, FatalReportWithOutputAndErrorsClosedGoesNowhere) {
  auto tmux = Start(">&- 2>&-");
  ASSERT_TRUE(tmux->WaitForText("Enter name of file to convert")) << Dump(*tmux);
  tmux->SendKeys({"Enter"});  // no main program: the fatal end
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
  std::string records = workspace_.Read("racesetu.fil");
  EXPECT_EQ(records.size(), kRecordLength);
  EXPECT_EQ(records.find("File not found"), std::string::npos);
}

// Started without a terminal and with all three closed: an error before the
// prompt is shown on standard error, and the key wait after it finds no input.
TEST_F(ClosedDescriptorsTest, ErrorLineWithEverythingClosedLandsInNoDataFile) {
  workspace_.Write("raceline.fil", "LINE");
  workspace_.Write("names.idx", "NAME");
  workspace_.MakeDirectory("racesetu.fil");  // cannot be opened: an error
  HeadlessOptions options;
  options.in_child = [] {
    for (int fd = 0; fd < 3; ++fd) close(fd);
  };
  options.timeout = kDefaultTimeout;
  HeadlessOutcome outcome = RunHeadless(workspace_, options);
  EXPECT_NE(outcome.status, kTimedOut) << "the run waited for keys that could never come";
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(workspace_.Read("raceline.fil"), "LINE");
  EXPECT_EQ(workspace_.Read("names.idx"), "NAME");
}

}  // namespace
}  // namespace setupcnv::testing
