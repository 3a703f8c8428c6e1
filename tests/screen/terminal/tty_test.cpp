#include "screen/terminal/tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/pseudo_terminal.h"

namespace setupcnv {
namespace {

// A pseudo-terminal: the Tty works on its terminal end, and the test reads
// what reached the terminal from the other end.
class TtyTerminal : public testing::PseudoTerminal {
 public:
  void Type(std::string_view keys) const { ASSERT_TRUE(PseudoTerminal::Type(keys)); }
  termios Mode() {
    termios mode{};
    tcgetattr(terminal(), &mode);
    return mode;
  }
  // A description of the terminal end of its own, for a Tty to own.
  int OpenAnew() {
    char name[128];
    if (ttyname_r(terminal(), name, sizeof name) != 0) return -1;
    return open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  // Output stops as at XOFF, and goes on.
  void Pause() { ASSERT_EQ(tcflow(terminal(), TCOOFF), 0); }
  void Resume() { ASSERT_EQ(tcflow(terminal(), TCOON), 0); }
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

TEST(TtyTest, GiveBackReplaysEveryUndoLatestSettingFirst) {
  struct Case {
    std::string name;
    std::function<void(Tty&)> take_over;
    Tty::GiveBack how;
    std::string set;    // what the take-over wrote
    std::string given;  // what the give-back wrote
  };
  // Raw mode, colours the hand-off leaves in force, and the keypad.
  const auto raw_colours_keypad = [](Tty& tty) {
    tty.EnterRawMode();
    tty.RecordUndo("<colours off>", false);
    tty.Apply("<keypad on>", "<keypad off>");
  };
  const Case cases[] = {
      {"the end of the process", raw_colours_keypad, Tty::GiveBack::kAll, "<keypad on>",
       "<keypad off><colours off>"},
      {"the hand-off keeps the colours", raw_colours_keypad, Tty::GiveBack::kHandOff, "<keypad on>",
       "<keypad off>"},
      {"taken over twice, given back once",
       [](Tty& tty) {
         for (int twice = 0; twice < 2; ++twice) {
           tty.EnterRawMode();
           tty.Apply("<keypad on>", "<keypad off>");
         }
       },
       Tty::GiveBack::kAll, "<keypad on><keypad on>", "<keypad off>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtyTerminal pty;
    ASSERT_GE(pty.terminal(), 0);
    const termios original = pty.Mode();
    Tty tty(pty.terminal(), false);
    EXPECT_FALSE(tty.taken_over());
    c.take_over(tty);
    EXPECT_TRUE(tty.taken_over());
    EXPECT_EQ(pty.Mode().c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(pty.Written(), c.set);
    tty.Restore(c.how);
    EXPECT_FALSE(tty.taken_over());
    EXPECT_TRUE(SameMode(pty.Mode(), original));
    EXPECT_EQ(pty.Written(), c.given);
    tty.Restore(c.how);  // nothing left to give back
    EXPECT_EQ(pty.Written(), "");
  }
}

// A terminal that takes no output holds up neither a write nor the give-back
// of its mode, and the descriptions others hold stay as they were.
TEST(TtyTest, StuckTerminalHoldsNothingUp) {
  TtyTerminal pty;
  ASSERT_GE(pty.terminal(), 0);
  const termios original = pty.Mode();
  const int shared_flags = fcntl(pty.terminal(), F_GETFL);
  Tty tty(pty.OpenAnew(), true);
  tty.EnterRawMode();
  pty.Pause();
  EXPECT_TRUE(tty.Apply("<keypad on>", "<keypad off>"));
  EXPECT_TRUE(tty.Write(std::string(1 << 20, 'x')));  // far more than a terminal holds
  EXPECT_TRUE(tty.output_pending());
  tty.Restore(Tty::GiveBack::kAll, false);
  EXPECT_TRUE(SameMode(pty.Mode(), original));
  EXPECT_FALSE(tty.output_pending());
  EXPECT_EQ(fcntl(pty.terminal(), F_GETFL), shared_flags);
  pty.Resume();
}

TEST(TtyTest, HeldBackOutputGoesOutInOrderOnceTheTerminalTakesIt) {
  TtyTerminal pty;
  ASSERT_GE(pty.terminal(), 0);
  Tty tty(pty.OpenAnew(), true);
  tty.EnterRawMode();
  pty.Pause();
  EXPECT_TRUE(tty.Write("<first>"));
  EXPECT_TRUE(tty.Write("<second>"));
  EXPECT_TRUE(tty.output_pending());
  EXPECT_EQ(pty.Written(), "");
  pty.Resume();
  EXPECT_TRUE(tty.AwaitOutput());
  EXPECT_FALSE(tty.output_pending());
  EXPECT_EQ(pty.Written(), "<first><second>");
  tty.Restore(Tty::GiveBack::kAll);
}

TEST(TtyTest, KeysTypedAheadOutlastTheModeChanges) {
  TtyTerminal pty;
  ASSERT_GE(pty.terminal(), 0);
  pty.Type("abc\n");
  Tty tty(pty.terminal(), false);
  tty.EnterRawMode();
  tty.Restore(Tty::GiveBack::kAll);
  char typed[16] = {};
  EXPECT_EQ(read(pty.terminal(), typed, sizeof typed), 4);
  EXPECT_EQ(std::string(typed), "abc\n");
}

}  // namespace
}  // namespace setupcnv
