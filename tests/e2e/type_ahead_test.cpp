// Keys typed ahead, in a real terminal: what the program does not use is left
// on the terminal for the main program, and keys typed before the program
// took the terminal over count as they were typed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

class TypeAheadTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // A main program that takes what is waiting on its terminal, waiting a
    // second at most, and gives the terminal back as it found it.
    workspace_.Write("flngwrks",
                     "#!/bin/sh\n"
                     "saved=$(stty -g)\n"
                     "stty -icanon -echo min 0 time 10\n"
                     "dd bs=64 count=1 2>/dev/null > typed.txt\n"
                     "stty \"$saved\"\n"
                     "exit 42\n");
    chmod(workspace_.HostPath("flngwrks").c_str(), 0755);
  }

  std::unique_ptr<TmuxSession> Start(const std::string& before = "") {
    TmuxOptions options;
    options.working_directory = workspace_.path();
    return std::make_unique<TmuxSession>(before + ShellQuote(BinaryPath("setupcnv")), options);
  }
};

TEST_F(TypeAheadTest, KeysTheProgramDoesNotUseAreLeftForTheMainProgram) {
  struct Case {
    std::string name;
    std::string setup;                       // the setup file's contents
    std::string screen;                      // the text the keys are typed at
    std::function<void(TmuxSession&)> type;  // one send-keys call: the keys arrive together
    std::string left;                        // what the main program reads
  };
  const Case cases[] = {
      {"at the prompt", SetupLine({{"Arkle"}}) + "\r\n", "Enter name of file to convert",
       [](TmuxSession& t) {
         t.SendKeys({"Enter", "a", "b", "c"});
       },
       "abc"},
      {"at the error screen", "", "Error  62",
       [](TmuxSession& t) {
         t.SendKeys({"x", "y", "z"});
       },
       "yz"},
      {"an escape sequence at the error screen", "", "Error  62",
       [](TmuxSession& t) {
         t.SendKeys({"F5", "y", "z"});
       },
       "yz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_.Write("SETUP.TXT", c.setup);
    std::remove(workspace_.HostPath("typed.txt").c_str());
    auto tmux = Start();
    ASSERT_TRUE(tmux->WaitForText("Enter name of file to convert")) << Dump(*tmux);
    if (c.setup.empty()) {
      tmux->SendKeys({"Enter"});
      ASSERT_TRUE(tmux->WaitForText(c.screen)) << Dump(*tmux);
    }
    c.type(*tmux);
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("typed.txt"), c.left);
  }
}

TEST_F(TypeAheadTest, EnterTypedBeforeTheProgramStartsEndsTheLine) {
  workspace_.Write("races.txt", SetupLine({{"Mill Reef"}}) + "\r\n");
  // The name is typed while the terminal is still in its own mode, which turns
  // the Enter key into a line feed.
  auto tmux = Start("sleep 1; ");
  tmux->SendText("races.txt");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("races.txt", std::chrono::milliseconds(900))) << Dump(*tmux);
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  std::string file = workspace_.Read("racesetu.fil");
  ASSERT_EQ(file.size(), kRecordLength);
  EXPECT_EQ(file.substr(kFirstNameOffset, 9), "MILL REEF");
}

}  // namespace
}  // namespace setupcnv::testing
