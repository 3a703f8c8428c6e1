// racesetu.fil is locked only while a run appends: a run that waits for its
// user, at the prompt or at its error screen, keeps no other run out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// The first names of the records of racesetu.fil, in file order.
std::vector<std::string> FirstNames(const std::string& file) {
  std::vector<std::string> names;
  for (std::size_t offset = 0; offset + kRecordLength <= file.size(); offset += kRecordLength)
    names.push_back(file.substr(offset + kFirstNameOffset, 7));
  return names;
}

std::string Lines(const std::vector<SetupLineFields>& lines) {
  std::string text;
  for (const SetupLineFields& line : lines) text += SetupLine(line) + "\r\n";
  return text;
}

class AppendLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
    workspace_.Write("racesetu.fil", std::string(kRecordLength, 'E'));
    workspace_.Write("SECOND.TXT", Lines({{{"SECOND1"}}, {{"SECOND2"}}}));
  }

  // A headless run converts SECOND.TXT while the first run waits: it must not
  // wait for the file itself, nor end with error 70.
  void SecondRunConverts() {
    HeadlessOutcome outcome = RunHeadless(workspace_, Keys("second.txt\nx"));
    EXPECT_EQ(outcome.status, kStandInExitCode);
    EXPECT_EQ(outcome.err, "");
  }

  std::vector<std::string> Records() const { return FirstNames(workspace_.Read("racesetu.fil")); }

  Workspace workspace_;
};

TEST_F(AppendLockTest, ARunAtItsPromptLetsAnotherConvertAndAppendsAfterIt) {
  workspace_.Write("FIRST.TXT", Lines({{{"FIRST_1"}}, {{"FIRST_2"}}, {{"FIRST_3"}}}));
  auto tmux = StartIn(workspace_, SetupcnvCommand());
  WaitForPrompt(*tmux);
  ASSERT_NO_FATAL_FAILURE(SecondRunConverts());
  EXPECT_EQ(Records(), (std::vector<std::string>{std::string(7, 'E'), "SECOND1", "SECOND2"}));

  tmux->SendText("first.txt");
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(Records(), (std::vector<std::string>{std::string(7, 'E'), "SECOND1", "SECOND2",
                                                 "FIRST_1", "FIRST_2", "FIRST_3"}));
}

// Its records written before the error stay, and the lock goes before the error
// screen waits for a key.
TEST_F(AppendLockTest, ARunAtItsErrorScreenLetsAnotherConvert) {
  SetupLineFields bad{{"FIRST_3"}};
  bad.race_number = "+&";  // error 13
  workspace_.Write("FIRST.TXT", Lines({{{"FIRST_1"}}, {{"FIRST_2"}}, bad}));
  auto tmux = StartIn(workspace_, SetupcnvCommand());
  WaitForPrompt(*tmux);
  tmux->SendText("first.txt");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(ErrorLineOnScreen(13))) << Dump(*tmux);
  ASSERT_NO_FATAL_FAILURE(SecondRunConverts());
  EXPECT_EQ(Records(), (std::vector<std::string>{std::string(7, 'E'), "FIRST_1", "FIRST_2",
                                                 "SECOND1", "SECOND2"}));

  EXPECT_TRUE(StillRunning(*tmux));
  tmux->SendKeys({"x"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
}

}  // namespace
}  // namespace setupcnv::testing
