// `make demo` as a newcomer sees it: the demo workspace converted in a real terminal, then the
// stand-in main program's listing on a screen of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

TEST(DemoTest, EndsOnTheListingAloneInPlainColours) {
  ScratchDirectory workspace;
  std::filesystem::copy(SETUPCNV_SOURCE_DIR "/examples/demo", workspace.path(),
                        std::filesystem::copy_options::recursive);
  TmuxOptions options;
  options.working_directory = workspace.path();
  options.environment = {{"LC_ALL", "C.UTF-8"}, {"PATH", BinaryPath("tools") + ":/usr/bin:/bin"}};
  TmuxSession tmux(ShellQuote(BinaryPath("setupcnv")), options);
  ASSERT_TRUE(tmux.WaitForText("Enter name of file to convert")) << Dump(tmux);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("3 records")) << Dump(tmux);

  const ScreenRows rows = tmux.Screen();
  EXPECT_EQ(rows[0], "flngwrks (demo stand-in) started; racesetu.fil now holds:") << Dump(tmux);
  EXPECT_EQ(rows[2], "Record 1  ASCOT       race   1  line F  07  config A   stamp 1996");
  EXPECT_EQ(rows[3].substr(0, 23), "  1 SILVER ARROW       ");
  EXPECT_EQ(rows[17], "3 records");
  // Nothing of the converter's screen is left: every cell has the terminal's own colours.
  const CellGrid cells = tmux.Cells();
  for (std::size_t row = 0; row < cells.size(); ++row) {
    for (std::size_t column = 0; column < cells[row].size(); ++column) {
      const TmuxCell& cell = cells[row][column];
      if (cell.fg != -1 || cell.bg != -1 || cell.bold) {
        ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << " is coloured\n"
                      << Dump(tmux);
        return;
      }
    }
  }
}

}  // namespace
}  // namespace setupcnv::testing
