// setupchk against a run at the screen: a person types the name on a UTF-8
// terminal, where a letter outside ASCII arrives as several bytes but is one
// character of the name. setupchk is given the same name as its argument.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <memory>
#include <string>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"
#include "tools/differential.h"

namespace setupcnv::testing {
namespace {

std::int64_t RecordsIn(const Workspace& workspace) {
  struct stat status {};
  if (stat(workspace.HostPath("racesetu.fil").c_str(), &status) != 0) return 0;
  return static_cast<std::int64_t>(status.st_size) / static_cast<std::int64_t>(kRecordLength);
}

TEST(SetupchkScreenTest, ForeseesANameWithALetterOutsideAsciiTypedAtTheScreen) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  std::setlocale(LC_ALL, "C");
  const std::string typed = "caf\xC3\xA9.txt";
  Workspace workspace;
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();
  workspace.Write("SETUP.TXT", ThreeLines());
  workspace.Write(typed, ThreeLines());
  const Outcome foreseen =
      ExpectSetupchkForesees(workspace, {.typed = typed, .conditions = {.locale = "C.UTF-8"}})
          .foreseen;

  const std::int64_t before = RecordsIn(workspace);
  auto tmux = StartIn(workspace, "LC_ALL=C.UTF-8 " + SetupcnvCommand());
  WaitForPrompt(*tmux);
  tmux->SendText(typed);
  tmux->SendKeys({"Enter"});
  // Either the stand-in runs at once, or an error waits for a key first.
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    return tmux->Screen().at(0).starts_with("Error ") ||
           tmux->WaitForExit(std::chrono::milliseconds(1));
  })) << Dump(*tmux);
  Outcome at_the_screen;
  const std::string first_row = tmux->Screen().at(0);
  if (first_row.starts_with("Error ")) {
    at_the_screen.error = std::stoi(first_row.substr(first_row.find_first_of("0123456789")));
    tmux->SendKeys({"Space"});
  }
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  at_the_screen.records = RecordsIn(workspace) - before;
  if (at_the_screen.records == 0 && at_the_screen.error == 0) at_the_screen.error = 53;
  EXPECT_EQ(at_the_screen, foreseen) << Dump(*tmux);
}

}  // namespace
}  // namespace setupcnv::testing
