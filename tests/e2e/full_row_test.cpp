// A file name that fills row 9 to its last column, in a real terminal: the
// cursor goes on to the first cell of row 10, so Enter's line end leaves it on
// row 11, and whatever is written next (the fatal report, or the main
// program's own output) lands there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// 47 characters from column 34 end in column 80. The name is cut to
// NOSUCHXX.XXX, which does not exist: error 53, so the run hands off at once,
// with the screen as it was.
const std::string kFullRowName = "NOSUCH" + std::string(41, 'X');

class FullRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kFullRowName.size(), 47u);
    workspace_.WriteConfig("", "");
  }

  std::unique_ptr<TmuxSession> StartAndTypeTheName() {
    TmuxOptions options;
    options.working_directory = workspace_.path();
    auto tmux = std::make_unique<TmuxSession>(SetupcnvCommand(), options);
    WaitForPrompt(*tmux);
    tmux->SendText(kFullRowName);
    EXPECT_TRUE(TmuxSession::WaitFor([&] { return CellText(*tmux, 9, 34, 47) == kFullRowName; }))
        << Dump(*tmux);
    return tmux;
  }

  Workspace workspace_;
};

TEST_F(FullRowTest, CursorStandsOnTheFirstCellOfTheNextRow) {
  auto tmux = StartAndTypeTheName();
  EXPECT_TRUE(TmuxSession::WaitFor([&] {
    const TmuxCursor cursor = tmux->Cursor();
    return cursor.row == 10 && cursor.column == 1;
  })) << "cursor at row "
      << tmux->Cursor().row << ", column " << tmux->Cursor().column;
  EXPECT_EQ(CellText(*tmux, 9, 34, 47), kFullRowName);
}

TEST_F(FullRowTest, FatalReportStartsBelowTheRowTheCursorReached) {
  // No main program: the hand-off fails inside the trap, and the report begins
  // with a line end from the cursor that Enter left on row 11.
  auto tmux = StartAndTypeTheName();
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("Hit any key to return to system")) << Dump(*tmux);
  EXPECT_TRUE(std::regex_search(tmux->Row(12), std::regex("^File not found in line No line")))
      << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 9, 34, 47), kFullRowName);
  EXPECT_EQ(CellText(*tmux, 11, 1, 1), " ") << "the row Enter moved to is left as it was";
  EXPECT_EQ(tmux->Row(14).rfind("Hit any key to return to system", 0), 0u) << Dump(*tmux);
  PressKeyAtThePrompt(*tmux, "Space");
  EXPECT_EQ(tmux->WaitForExit(), 255) << Dump(*tmux);
}

TEST_F(FullRowTest, MainProgramWritesFromColumn1OfRow11) {
  workspace_.Write("flngwrks", "#!/bin/sh\nprintf MAIN\nexit 42\n");
  chmod(workspace_.HostPath("flngwrks").c_str(), 0755);
  auto tmux = StartAndTypeTheName();
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 11, 1, 4), "MAIN") << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 10, 1, 4), "    ") << Dump(*tmux);
}

}  // namespace
}  // namespace setupcnv::testing
