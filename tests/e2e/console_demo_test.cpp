// The console on a real terminal: console_demo paints a screen and reads one
// line; tmux plays the terminal and the user.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// Drives console_demo in tmux sessions and checks three things: the cells and cursor on the
// screen, the state the terminal is left in, and the bytes written to line.hex. The fixture gives
// a test its own directory; Run starts a command there, and Start also waits until the prompt is
// ready for keys. Tests then type, wait for the exit and compare File with Hex. The wait must come
// before line.hex is read, as the demo writes it only after its input has ended. A test that loops
// over cases replaces the session for each one but keeps the directory.
constexpr int kBreakExit = 3;
// The environment of every session names the program.
constexpr const char* kDemo = "\"$demo\" line.hex";

// A file that cannot be opened reads as an empty string. Hex ends even an empty line with a line
// feed, so a missing line.hex fails the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The bytes of `text` as console_demo writes them: hexadecimal, then a line end.
std::string Hex(std::string_view text) {
  std::string hex;
  // Unsigned, because a signed byte from 0x80 up would be negative and index outside the table.
  // Byte 0x82 gives digits 8 and 2.
  for (unsigned char c : text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex + "\n";
}

class ConsoleDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/setupcnv-console-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    // The session goes before the directory it was started in.
    tmux_.reset();
    std::filesystem::remove_all(directory_);
  }

  // Runs `command` in the test's directory; "$demo" in it is console_demo.
  void Run(const std::string& command, const std::string& locale = "C.UTF-8",
           const std::string& term = "tmux-256color") {
    TmuxOptions options;
    options.term = term;
    options.environment = {{"LC_ALL", locale}, {"demo", BinaryPath("tests/e2e/console_demo")}};
    options.working_directory = directory_;
    // Cases in a loop share the directory: a run that wrote nothing would otherwise be compared
    // with the line of the case before.
    std::filesystem::remove(directory_ + "/line.hex");
    tmux_ = std::make_unique<TmuxSession>(command, options);
  }

  // Runs `command` and waits for console_demo's prompt.
  void Start(const std::string& command = kDemo, const std::string& locale = "C.UTF-8",
             const std::string& term = "tmux-256color") {
    Run(command, locale, term);
    // The text alone is not enough: the demo paints it before it moves the cursor to column 34,
    // where input begins.
    ASSERT_TRUE(TmuxSession::WaitFor([&] {
      TmuxCursor cursor = tmux_->Cursor();
      return tmux_->Row(9).find("Type a line:") != std::string::npos && cursor.row == 9 &&
             cursor.column == 34 && cursor.visible;
    })) << tmux_->Row(9);
  }

  std::string File(const std::string& name) const { return ReadFile(directory_ + "/" + name); }

  std::string directory_;
  std::unique_ptr<TmuxSession> tmux_;
};

struct PaintCase {
  const char* locale;
  const char* term;
  bool sixteen_colours;  // else bright foregrounds are bold
};

TEST_F(ConsoleDemoTest, PaintsCellsInTheirColours) {
  const PaintCase cases[] = {
      {"C.UTF-8", "tmux-256color", true},
      {"C", "tmux-256color", true},           // boxes through the line-drawing set
      {"C.UTF-8", "xterm", false},            // eight colours
      {"C.UTF-8", "no-such-terminal", true},  // the built-in ANSI strings
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.term);
    Start(kDemo, c.locale, c.term);
    // What PC colour n looks like in tmux: its terminal colour, bold or not.
    auto expect_colour = [&](const TmuxCell& cell, int pc_colour) {
      // PC colours keep blue in bit 0 and red in bit 2, ANSI colours the reverse, so the table
      // swaps the two: 1 becomes 4, 6 becomes 3, and 2 stays.
      static constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      int bright = pc_colour & 8;
      // PC colour 12 is 4 plus the bright bit 8: terminal colour 1 + 8 = 9 with sixteen colours,
      // or colour 1 in bold with eight.
      EXPECT_EQ(cell.fg, kTerminalColour[pc_colour & 7] + (c.sixteen_colours ? bright : 0))
          << pc_colour;
      EXPECT_EQ(cell.bold, !c.sixteen_colours && bright != 0) << pc_colour;
    };
    CellGrid cells = tmux_->Cells();
    // The grid counts from 0, the console from 1: cells[2][5] is row 3, column 6. A short grid
    // stops the test here, before the rows are indexed.
    ASSERT_GE(cells.size(), 9u);
    EXPECT_EQ(tmux_->Row(1).substr(29), "Console demonstration");
    // Both ends of the bar and the first letter of the title, which is written over it in the same
    // colours.
    for (int column : {1, 30, 80}) {
      expect_colour(cells[0][column - 1], 15);
      EXPECT_EQ(cells[0][column - 1].bg, 4) << column;  // PC blue is ANSI colour 4
    }
    // The box starts at column 5; a corner and eight line cells put the right-hand corner at
    // column 14.
    const std::pair<int, int> corners[] = {{3, 5}, {3, 14}, {5, 5}, {5, 14}};
    const char* corner_glyphs[] = {"\u250C", "\u2510", "\u2514", "\u2518"};
    for (int i = 0; i < 4; ++i) {
      const TmuxCell& cell = cells[corners[i].first - 1][corners[i].second - 1];
      EXPECT_EQ(cell.glyph, corner_glyphs[i]);
      expect_colour(cell, 10);
    }
    EXPECT_EQ(cells[2][5].glyph, "\u2500");
    EXPECT_EQ(cells[3][4].glyph, "\u2502");
    // Painted with colour 28, which is 16 for blinking plus 12 for light red.
    const TmuxCell& star = cells[3][8];
    EXPECT_EQ(star.glyph, "*");
    EXPECT_TRUE(star.blink);
    expect_colour(star, 12);
    EXPECT_FALSE(cells[3][9].blink);
    // The digits start at column 5 of row 7, so colour n is at index 4 + n. Black alone is drawn
    // on white, hence background 7 for it.
    for (int colour = 0; colour < 16; ++colour) {
      const TmuxCell& cell = cells[6][4 + colour];
      expect_colour(cell, colour);
      EXPECT_EQ(cell.bg, colour == 0 ? 7 : 0) << colour;
    }
    EXPECT_TRUE(tmux_->Flag("keypad_cursor_flag"));  // smkx
    EXPECT_FALSE(tmux_->Flag("alternate_on"));
  }
}

// A step of typing: literal text, or a key by its tmux name.
struct KeyName {
  const char* name;
};
using Step = std::variant<const char*, KeyName>;

struct EditCase {
  const char* name;
  std::vector<Step> steps;
  std::string line;
};

TEST_F(ConsoleDemoTest, EditsTheLineWithRealKeys) {
  // Typing overwrites unless Insert was pressed: two Lefts from the end of abc reach b, which X
  // replaces. Backspace in the first column deletes the character under the cursor, so ab becomes
  // b. Ctrl+End erases from the cursor on, Esc the whole line. Tab after ab fills with six blanks
  // up to the ninth place, and Right at the end adds one blank. UTF-8 input is stored as code page
  // 437 bytes, 0x82 and 0xB3.
  const EditCase cases[] = {
      {"overwrite", {"abc", KeyName{"Left"}, KeyName{"Left"}, "X"}, "aXc"},
      {"insert", {"abc", KeyName{"Home"}, KeyName{"IC"}, "XY"}, "XYabc"},
      {"delete", {"abcd", KeyName{"Home"}, KeyName{"DC"}, KeyName{"End"}, "e"}, "bcde"},
      {"backspace", {"abc", KeyName{"BSpace"}, KeyName{"Home"}, KeyName{"BSpace"}}, "b"},
      {"words", {"one two three", KeyName{"C-Left"}, KeyName{"C-Left"}, "X"}, "one Xwo three"},
      {"next word", {"one two", KeyName{"Home"}, KeyName{"C-Right"}, "Y"}, "one Ywo"},
      {"to the end", {"abcdef", KeyName{"Home"}, KeyName{"Right"}, KeyName{"C-End"}}, "a"},
      {"escape", {"abc", KeyName{"Escape"}, "d"}, "d"},
      {"tab", {"ab", KeyName{"Tab"}, "c"}, "ab      c"},
      {"function keys",
       {"a", KeyName{"F1"}, KeyName{"F5"}, KeyName{"F11"}, KeyName{"F12"}, "b"},
       "ab"},
      {"right at the end", {"a", KeyName{"Right"}, "b"}, "a b"},
      {"UTF-8 input", {"\u00e9\u2502"}, "\x82\xb3"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    for (const Step& step : c.steps) {
      if (const auto* text = std::get_if<const char*>(&step)) {
        tmux_->SendText(*text);
      } else {
        tmux_->SendKeys({std::get<KeyName>(step).name});
      }
    }
    tmux_->SendKeys({"Enter"});
    ASSERT_EQ(tmux_->WaitForExit(), 0);
    EXPECT_EQ(File("line.hex"), Hex(c.line));
  }
}

TEST_F(ConsoleDemoTest, EchoesRingsAndErases) {
  Start();
  tmux_->SendText("hello");
  ASSERT_TRUE(tmux_->WaitUntil([](const ScreenRows& rows) {
    return rows.size() > 8 && rows[8] == "                   Type a line:  hello";
  }));
  // Column 34 plus five letters. The cursor is polled separately, as the text may be seen before
  // it settles.
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux_->Cursor().column == 39; }));
  // Must be clear beforehand, or the check after Up would prove nothing.
  EXPECT_FALSE(tmux_->Flag("window_bell_flag"));
  tmux_->SendKeys({"Up"});
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux_->Flag("window_bell_flag"); }));
  // A lone Esc, with nothing after it, still counts once its moment has passed.
  tmux_->SendKeys({"Down", "Escape"});
  EXPECT_TRUE(tmux_->WaitUntil(
      [](const ScreenRows& rows) { return rows.size() > 8 && rows[8].ends_with("Type a line:"); }));
  // Sent only after the erased line is seen, so that Esc and h do not arrive together and pass for
  // one key sequence.
  tmux_->SendText("hi");
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_EQ(File("line.hex"), Hex("hi"));
}

TEST_F(ConsoleDemoTest, CtrlCIsABreak) {
  Start();
  tmux_->SendText("abc");
  tmux_->SendKeys({"C-c"});
  // The demo returns 3 only where it catches BreakRequest; a finished line gives 0.
  EXPECT_EQ(tmux_->WaitForExit(), kBreakExit);
}

TEST_F(ConsoleDemoTest, SignalsLeaveTheTerminalAsItWas) {
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(signal);
    // The shell outlives the demo to record the settings on both sides. The status is saved at
    // once because the second stty would overwrite $?; SIGTERM, signal 15, gives 143.
    Start(std::string("stty -a > before; ") + kDemo + "; status=$?; stty -a > after; exit $status");
    ASSERT_TRUE(tmux_->SignalProgram(signal));
    std::optional<int> status = tmux_->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(File("after"), File("before"));
    EXPECT_FALSE(tmux_->Flag("keypad_cursor_flag"));
    EXPECT_TRUE(tmux_->Cursor().visible);
    // A sanitizer takes SIGSEGV over: it reports on the screen and exits on its own terms.
    if (signal == SIGSEGV) continue;
    EXPECT_EQ(*status, 128 + signal);
    // The screen is left as it was (the shell reports the signal after the prompt).
    EXPECT_TRUE(tmux_->Row(9).starts_with("                   Type a line:  ")) << tmux_->Row(9);
    EXPECT_EQ(tmux_->Row(4), "    \u2502   *    \u2502");
  }
}

// A job-control shell, as a user's: it notes the stop, runs stty while the demo
// is stopped, and continues it in the foreground.
TEST_F(ConsoleDemoTest, StopAndContinue) {
  // When the demo stops, bash goes on to the next command and records the settings, then fg
  // resumes the demo and returns its exit status.
  Start("exec bash --norc --noprofile -i -c " +
        ShellQuote(std::string("stty -a > before; ") + kDemo + "; " +
                   WriteWhole("stty -a", "stopped") + "; fg; status=$?; " +
                   WriteWhole("stty -a", "after") + "; exit $status"));
  tmux_->SendText("ab");
  ASSERT_TRUE(tmux_->WaitForText("Type a line:  ab"));
  ASSERT_TRUE(tmux_->SignalProgram(SIGTSTP));
  // The file is read as soon as it exists, so it has to appear with its contents complete.
  ASSERT_TRUE(
      TmuxSession::WaitFor([&] { return std::filesystem::exists(directory_ + "/stopped"); }));
  EXPECT_EQ(File("stopped"), File("before"));
  // Column 36 is 34 plus the two letters typed before the stop; the c sent next must extend that
  // same line to abc.
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return tmux_->Flag("keypad_cursor_flag") && tmux_->Cursor().column == 36; }));
  tmux_->SendText("c");
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_EQ(File("line.hex"), Hex("abc"));
  EXPECT_EQ(File("after"), File("before"));
}

TEST_F(ConsoleDemoTest, RedrawsAfterAResize) {
  Start();
  tmux_->Resize(100, 30);
  EXPECT_TRUE(TmuxSession::WaitFor([&] {
    // The painted screen stays 80 columns wide: column 80 is still blue, and column 81 has the
    // terminal's own background.
    CellGrid cells = tmux_->Cells();
    return cells.size() == 30 && cells[0].size() == 100 && cells[0][79].bg == 4 &&
           cells[0][80].bg == -1;
  }));
  tmux_->Resize(40, 10);
  // At 40 columns the title, which starts at column 30, has room for 11 letters.
  EXPECT_TRUE(tmux_->WaitUntil([](const ScreenRows& rows) {
    return rows.size() == 10 && rows[8] == "                   Type a line:" &&
           rows[0] == "                             Console dem";
  }));
  tmux_->Resize(80, 25);
  tmux_->SendText("x");
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_EQ(File("line.hex"), Hex("x"));
}

struct RedirectedCase {
  const char* name;
  const char* input;  // a shell command whose output is the keys
  std::string line;
};

TEST_F(ConsoleDemoTest, KeysFromStandardInput) {
  // Only the first line is taken, without its carriage return, and the end of input counts as
  // Enter. Bytes that would edit on a keyboard are stored, except Esc, which erases the line; the
  // [D after it is then plain text, not a Left key. The expected string is split after \x7f
  // because the b would otherwise be read as a further hexadecimal digit.
  const RedirectedCase cases[] = {
      {"a line", "printf 'abc\\ndef'", "abc"},
      {"a DOS line end", "printf 'abc\\r\\n'", "abc"},
      {"input that runs out ends the line", "printf 'ab'", "ab"},
      {"nothing at all", "true", ""},
      {"control bytes are typed", "printf 'a\\001\\177b\\n'",
       "a\x01\x7f"
       "b"},
      {"escape is the Esc key", "printf 'ab\\033[Dc\\n'", "[Dc"},
  };
  for (const RedirectedCase& c : cases) {
    // setsid starts the demo in a session with no controlling terminal; -w makes it wait and pass
    // on the exit status.
    for (const char* start : {"", "setsid -w "}) {  // with a terminal, and headless
      SCOPED_TRACE(std::string(c.name) + " " + start);
      Run(std::string(c.input) + " | " + start + kDemo);
      ASSERT_EQ(tmux_->WaitForExit(), 0);
      EXPECT_EQ(File("line.hex"), Hex(c.line));
      bool drawn = tmux_->Row(1).find("Console demonstration") != std::string::npos;
      // Input is a pipe both times, so the controlling terminal decides: the screen is drawn when
      // start is empty and not under setsid.
      EXPECT_EQ(drawn, *start == '\0');
    }
  }
}

}  // namespace
}  // namespace setupcnv::testing
