// The program on each kind of terminal it is likely to meet, in tmux, which
// plays the terminal and the user: every terminfo entry of the table in a UTF-8
// locale and in the C locale (box drawing through the line-drawing set). Then
// the terminal changing under the program (resized, shrunk, stopped and
// continued), and what drawing costs in bytes.
//
// tmux's own emulation is the same whatever TERM the pane has; what differs is
// what the program sends, taken from the entry. Where an entry lacks colours
// (vt220) the screen has the right characters and layout, no colours, and the
// bright colours in bold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/workspace.h"
#include "support/pseudo_terminal.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

constexpr const char* kTitle = "   Furlongworks              SETUP.TXT to RACESETUP Conversion";
constexpr const char* kPrompt = "Enter name of file to convert ( SETUP.TXT is default ) ";
const std::string kErrorLine = ErrorLineOnScreen(62);
constexpr int kEchoColumn = 34;

const SetupLineFields kAscot{{"Silver Arrow", "Arkle"}, "F", "07", "0", "ASCOT   ", " 1"};
const SetupLineFields kEpsom{{"Red Rum"}, "M", "12", "1", "EPSOM   ", " 2"};
// Differs from kAscot in every character of the progress text.
const SetupLineFields kYork{{"Shergar"}, "F", "05", "0", "R0000001", "99"};

enum class Colours { kSixteen, kEightBoldBright, kNone };

struct TerminalCase {
  const char* term;
  const char* locale;
  Colours colours;
  bool keypad_mode;  // the entry has smkx
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.term << " " << c.locale; }

std::string CaseName(const ::testing::TestParamInfo<TerminalCase>& info) {
  std::string name = std::string(info.param.term) + "_" + info.param.locale;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

const TerminalCase kTerminals[] = {
    {"xterm-256color", "C.UTF-8", Colours::kSixteen, true},
    {"xterm-256color", "C", Colours::kSixteen, true},
    {"tmux-256color", "C.UTF-8", Colours::kSixteen, true},
    {"tmux-256color", "C", Colours::kSixteen, true},
    {"screen", "C.UTF-8", Colours::kEightBoldBright, true},
    {"screen", "C", Colours::kEightBoldBright, true},
    {"linux", "C.UTF-8", Colours::kEightBoldBright, false},
    {"linux", "C", Colours::kEightBoldBright, false},
    {"vt220", "C.UTF-8", Colours::kNone, false},
    {"vt220", "C", Colours::kNone, false},
    {"xterm", "C.UTF-8", Colours::kEightBoldBright, true},
    {"xterm", "C", Colours::kEightBoldBright, true},
};

// How a cell in PC colours `fg` on `bg` looks in tmux on a terminal of the case's kind.
void ExpectPcColours(const TmuxCell& cell, Colours colours, int fg, int bg, const char* where) {
  static constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  SCOPED_TRACE(where);
  bool bright = (fg & 8) != 0;
  switch (colours) {
    case Colours::kSixteen:
      EXPECT_EQ(cell.fg, kTerminalColour[fg & 7] + (bright ? 8 : 0));
      EXPECT_EQ(cell.bg, kTerminalColour[bg & 7]);
      EXPECT_FALSE(cell.bold);
      break;
    case Colours::kEightBoldBright:
      EXPECT_EQ(cell.fg, kTerminalColour[fg & 7]);
      EXPECT_EQ(cell.bg, kTerminalColour[bg & 7]);
      EXPECT_EQ(cell.bold, bright);
      break;
    case Colours::kNone:
      EXPECT_EQ(cell.fg, -1);
      EXPECT_EQ(cell.bg, -1);
      EXPECT_EQ(cell.bold, bright);
      break;
  }
}

// The cells of the top-left `rows` x `columns` part of a screen.
CellGrid TopLeft(const CellGrid& grid, int rows, int columns) {
  CellGrid part;
  for (int row = 0; row < rows && row < static_cast<int>(grid.size()); ++row) {
    const std::vector<TmuxCell>& cells = grid[row];
    part.emplace_back(cells.begin(),
                      cells.begin() + std::min(columns, static_cast<int>(cells.size())));
  }
  return part;
}

class MatrixFixture {
 protected:
  MatrixFixture() {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
    workspace_.Write("EMPTY.TXT", "");
  }

  std::unique_ptr<TmuxSession> Start(const char* term, const char* locale,
                                     const std::string& command = "") {
    TmuxOptions options;
    options.term = term;
    options.environment = {{"LC_ALL", locale}};
    options.working_directory = workspace_.path();
    std::string program = ShellQuote(BinaryPath("setupcnv"));
    auto tmux = std::make_unique<TmuxSession>(command.empty() ? program : command, options);
    EXPECT_TRUE(tmux->WaitForText("Enter name of file to convert")) << Dump(*tmux);
    return tmux;
  }

  // The setup file as a pipe the test feeds line by line: each line is shown
  // while the program waits for the next.
  void MakeSetupPipe() {
    ASSERT_EQ(mkfifo(workspace_.HostPath("SETUP.TXT").c_str(), 0644), 0);
    feed_ =
        open(workspace_.HostPath("SETUP.TXT").c_str(), O_RDWR | O_CLOEXEC);  // neither side blocks
    ASSERT_GE(feed_, 0);
  }
  void Feed(const SetupLineFields& line) {
    std::string bytes = SetupLine(line) + "\r\n";
    ASSERT_EQ(write(feed_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndOfSetupFile() {
    close(feed_);
    feed_ = -1;
  }

  ~MatrixFixture() {
    if (feed_ >= 0) close(feed_);
  }

  // Waits until the `width` cells from the echo's start read `echo`, blanks
  // after it, and the cursor stands in `column`.
  static bool WaitForEcho(const TmuxSession& tmux, std::string echo, int column, int width = 0) {
    echo.resize(std::max<std::size_t>(echo.size(), width), ' ');
    return TmuxSession::WaitFor([&] {
      return CellText(tmux, 9, kEchoColumn, static_cast<int>(echo.size())) == echo &&
             tmux.Cursor().column == column;
    });
  }

  Workspace workspace_;
  int feed_ = -1;
};

class TerminalMatrixTest : public ::testing::TestWithParam<TerminalCase>, public MatrixFixture {};

TEST_P(TerminalMatrixTest, FirstScreen) {
  const TerminalCase& c = GetParam();
  auto tmux = Start(c.term, c.locale);
  EXPECT_EQ(tmux->Row(1), kTitle);
  EXPECT_EQ(CellText(*tmux, 8, 12, 55), kPrompt);
  EXPECT_EQ(CellText(*tmux, 9, 33, 15), "[             ]");
  std::string line;
  for (int i = 0; i < 60; ++i) line += "─";
  EXPECT_EQ(CellText(*tmux, 5, 10, 62), "┌" + line + "┐");
  EXPECT_EQ(CellText(*tmux, 15, 10, 62), "└" + line + "┘");
  for (int row = 6; row <= 14; ++row) {
    EXPECT_EQ(CellText(*tmux, row, 10, 1), "│") << row;
    EXPECT_EQ(CellText(*tmux, row, 71, 1), "│") << row;
  }
  CellGrid cells = tmux->Cells();
  ASSERT_GE(cells.size(), 25u) << Dump(*tmux);
  struct Painted {
    int row, column, fg, bg;
    const char* what;
  };
  const Painted painted[] = {
      {1, 4, 14, 4, "title"},       {20, 40, 12, 1, "screen"},      {12, 40, 14, 3, "window"},
      {8, 12, 10, 3, "prompt"},     {9, 33, 8, 0, "input field"},   {5, 10, 0, 3, "frame top"},
      {10, 10, 0, 3, "frame left"}, {10, 71, 15, 3, "frame right"}, {15, 40, 15, 3, "frame bottom"},
      {16, 40, 8, 0, "shadow"},     {10, 72, 8, 0, "shadow side"},
  };
  for (const Painted& p : painted)
    ExpectPcColours(cells[p.row - 1][p.column - 1], c.colours, p.fg, p.bg, p.what);
  TmuxCursor cursor = tmux->Cursor();
  EXPECT_EQ(cursor.row, 9);
  EXPECT_EQ(cursor.column, kEchoColumn);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(tmux->Flag("keypad_cursor_flag"), c.keypad_mode);
  EXPECT_FALSE(tmux->Flag("alternate_on"));
}

// One key press (by tmux's name) or literal text, and what the echo then shows.
struct KeyStep {
  std::vector<std::string> keys;  // tmux key names; empty: `text` is typed
  std::string text;
  std::string echo;
  int column;  // of the cursor
};

KeyStep Keys(std::vector<std::string> keys, std::string echo, int column) {
  return {std::move(keys), "", std::move(echo), column};
}
KeyStep Text(std::string text, std::string echo, int column) {
  return {{}, std::move(text), std::move(echo), column};
}

// Every editing key of the prompt as the terminal sends it, in one walk; each
// step starts from the line and position the one before left.
TEST_P(TerminalMatrixTest, EditingKeys) {
  const TerminalCase& c = GetParam();
  const int p0 = kEchoColumn;
  const KeyStep steps[] = {
      Text("abc", "abc", p0 + 3),
      Keys({"Left", "Left"}, "abc", p0 + 1),
      Text("X", "aXc", p0 + 2),  // overwrites
      Keys({"Home"}, "aXc", p0),
      Keys({"IC"}, "aXc", p0),
      Text("YZ", "YZaXc", p0 + 2),  // inserts
      Keys({"End"}, "YZaXc", p0 + 5),
      Keys({"BSpace"}, "YZaX", p0 + 4),
      Keys({"Home", "DC"}, "ZaX", p0),
      Keys({"End"}, "ZaX", p0 + 3),
      Text(" one two", "ZaX one two", p0 + 11),
      Keys({"C-Left"}, "ZaX one two", p0 + 8),
      Keys({"C-Left"}, "ZaX one two", p0 + 4),
      Keys({"C-Right"}, "ZaX one two", p0 + 8),
      Keys({"C-End"}, "ZaX one ", p0 + 8),
      Keys({"Tab"}, "ZaX one         ", p0 + 16),
      Keys({"Right"}, "ZaX one          ", p0 + 17),  // at the end: a space
      Keys({"F1", "F5", "F10", "F11", "F12"}, "ZaX one          ", p0 + 17),
      Text("q", "ZaX one          q", p0 + 18),
      Keys({"Right", "Left", "Left"}, "ZaX one          q ", p0 + 17),
      Keys({"Escape"}, "", p0),
      Text("EMPTY.TXT", "EMPTY.TXT", p0 + 9),
  };
  auto tmux = Start(c.term, c.locale);
  int longest = 0;  // cells the echo has covered, which a shorter line leaves blank
  for (const KeyStep& step : steps) {
    SCOPED_TRACE(step.keys.empty() ? step.text : step.keys.front());
    if (step.keys.empty()) tmux->SendText(step.text);
    for (const std::string& key : step.keys) tmux->SendKeys({key});
    longest = std::max(longest, static_cast<int>(step.echo.size()));
    ASSERT_TRUE(WaitForEcho(*tmux, step.echo, step.column, longest))
        << "[" << CellText(*tmux, 9, kEchoColumn, longest) << "] cursor " << tmux->Cursor().column
        << "\n"
        << Dump(*tmux);
  }
  EXPECT_FALSE(tmux->Flag("window_bell_flag"));
  tmux->SendKeys({"Up"});
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux->Flag("window_bell_flag"); }));
  EXPECT_TRUE(WaitForEcho(*tmux, "EMPTY.TXT", p0 + 9));
  // The empty file's first read fails: the error line, then any key hands off.
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(kErrorLine)) << Dump(*tmux);
  EXPECT_EQ(tmux->Row(1), kErrorLine);
  EXPECT_EQ(tmux->Row(2), "");
  ExpectPcColours(tmux->CellAt(1, 1), c.colours, 7, 0, "error line");
  tmux->SendKeys({"a"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
}

TEST_P(TerminalMatrixTest, ProgressLine) {
  const TerminalCase& c = GetParam();
  MakeSetupPipe();
  auto tmux = Start(c.term, c.locale);
  tmux->SendKeys({"Down"});  // rings, and changes nothing
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux->Flag("window_bell_flag"); }));
  tmux->SendKeys({"Enter"});
  Feed(kAscot);
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 10, 15, 17), "ASCOT    Race#  1");
  EXPECT_EQ(CellText(*tmux, 9, 33, 15), "[SETUP.TXT    ]");
  ExpectPcColours(tmux->CellAt(10, 15), c.colours, 14, 3, "progress");
  ExpectPcColours(tmux->CellAt(9, 34), c.colours, 14, 0, "chosen name");
  Feed(kEpsom);
  ASSERT_TRUE(tmux->WaitForText("EPSOM    Race#  2")) << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 10, 15, 17), "EPSOM    Race#  2");
  EndOfSetupFile();
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), 2 * kRecordLength);
  // Cleared to yellow on cyan before the hand-off.
  ExpectPcColours(tmux->CellAt(25, 80), c.colours, 14, 3, "last screen");
}

// setupcnv on a pseudo-terminal the test reads itself, to count every byte
// the program sends to its terminal.
class PtyProgram : public PseudoTerminal {
 public:
  PtyProgram(const std::string& directory, const char* term, const char* locale) {
    started_ = Start({.program = BinaryPath("setupcnv"),
                      .arguments = {},
                      .working_directory = directory,
                      .environment = {{"TERM", term}, {"LC_ALL", locale}}});
  }
  bool started() const { return started_; }
  void Type(std::string_view keys) const { ASSERT_TRUE(PseudoTerminal::Type(keys)); }

 private:
  bool started_ = false;
};

// A first screen of 2000 cells in well under 4 KiB, and a progress update in a
// few dozen bytes, whatever the terminal.
TEST_P(TerminalMatrixTest, DrawsInFewBytes) {
  const TerminalCase& c = GetParam();
  MakeSetupPipe();
  PtyProgram program(workspace_.path(), c.term, c.locale);
  ASSERT_TRUE(program.started());
  std::string first_screen = program.ReadUntilQuiet("to convert");
  ASSERT_NE(first_screen.find("RACESETUP Conversion"), std::string::npos);
  EXPECT_LT(first_screen.size(), 4096u);
  program.Type("\r");
  program.ReadUntilQuiet("SETUP.TXT");
  Feed(kAscot);
  ASSERT_NE(program.ReadUntilQuiet("Race#").find("ASCOT"), std::string::npos);
  Feed(kYork);
  std::string update = program.ReadUntilQuiet("R0000001");
  EXPECT_LT(update.size(), 48u) << ::testing::PrintToString(update);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrixTest, ::testing::ValuesIn(kTerminals), CaseName);

// The terminal changing under the program.
class TerminalChangeTest : public ::testing::Test, public MatrixFixture {
 protected:
  std::unique_ptr<TmuxSession> Start(const std::string& command = "") {
    return MatrixFixture::Start("tmux-256color", "C.UTF-8", command);
  }

  // The program, after its shell has noted the pane's terminal: tmux passes a
  // new size on to it in its own time, and a program waiting on its setup file
  // sees it only when the next line comes.
  std::unique_ptr<TmuxSession> StartNotingTheTerminal() {
    return Start("tty > pane-tty; exec " + ShellQuote(BinaryPath("setupcnv")));
  }
  bool WaitForTerminalSize(int columns, int rows) const {
    std::string name = workspace_.Read("pane-tty");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    int fd = open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool reached = TmuxSession::WaitFor([&] {
      winsize size{};
      return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == columns && size.ws_row == rows;
    });
    close(fd);
    return reached;
  }

  // Waits until the pane is `columns` x `rows` and shows `expected` at its top left.
  static bool WaitForScreen(const TmuxSession& tmux, const CellGrid& expected, int columns,
                            int rows) {
    return TmuxSession::WaitFor([&] {
      CellGrid cells = tmux.Cells();
      if (static_cast<int>(cells.size()) != rows) return false;
      if (static_cast<int>(cells[0].size()) != columns) return false;
      return TopLeft(cells, static_cast<int>(expected.size()),
                     static_cast<int>(expected[0].size())) == expected;
    });
  }
};

TEST_F(TerminalChangeTest, ResizedAtThePrompt) {
  auto tmux = Start();
  tmux->SendText("abc");
  ASSERT_TRUE(WaitForEcho(*tmux, "abc", kEchoColumn + 3));
  CellGrid screen = tmux->Cells();
  ASSERT_EQ(screen.size(), 25u);
  // Larger: the screen at the top left, the rest blank.
  tmux->Resize(100, 30);
  ASSERT_TRUE(WaitForScreen(*tmux, screen, 100, 30)) << Dump(*tmux);
  CellGrid larger = tmux->Cells();
  EXPECT_EQ(larger[0][80], TmuxCell{});
  EXPECT_EQ(larger[25][0], TmuxCell{});
  EXPECT_EQ(tmux->Cursor().column, kEchoColumn + 3);
  // Smaller: its top-left part.
  tmux->Resize(60, 20);
  ASSERT_TRUE(WaitForScreen(*tmux, TopLeft(screen, 20, 60), 60, 20)) << Dump(*tmux);
  // Back to 80x25: all of it, and the typing goes on where it was.
  tmux->Resize(80, 25);
  ASSERT_TRUE(WaitForScreen(*tmux, screen, 80, 25)) << Dump(*tmux);
  tmux->SendText("d");
  EXPECT_TRUE(WaitForEcho(*tmux, "abcd", kEchoColumn + 4)) << Dump(*tmux);
}

// The program waits on the setup pipe while the terminal changes; the next
// line it shows brings the whole screen back at the new size.
TEST_F(TerminalChangeTest, ResizedDuringTheConversion) {
  MakeSetupPipe();
  auto tmux = StartNotingTheTerminal();
  tmux->SendKeys({"Enter"});
  Feed(kAscot);
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  tmux->Resize(50, 12);
  ASSERT_TRUE(WaitForTerminalSize(50, 12));
  Feed(kEpsom);
  ASSERT_TRUE(tmux->WaitUntil([](const ScreenRows& rows) {
    return rows.size() == 12 && rows[9] == "         │    EPSOM    Race#  2";
  })) << Dump(*tmux);
  tmux->Resize(80, 25);
  ASSERT_TRUE(WaitForTerminalSize(80, 25));
  Feed(kYork);
  ASSERT_TRUE(tmux->WaitForText("R0000001 Race# 99")) << Dump(*tmux);
  CellGrid cells = tmux->Cells();
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_EQ(tmux->Row(1), kTitle);
  EXPECT_EQ(CellText(*tmux, 8, 12, 55), kPrompt);
  EXPECT_EQ(CellText(*tmux, 9, 33, 15), "[SETUP.TXT    ]");
  EXPECT_EQ(CellText(*tmux, 15, 71, 1), "┘");
  ExpectPcColours(cells[15][71], Colours::kSixteen, 8, 0, "shadow corner");
  ExpectPcColours(cells[24][79], Colours::kSixteen, 12, 1, "bottom right");
  EndOfSetupFile();
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), 3 * kRecordLength);
}

// A job-control shell, as a user's: it runs stty while the program is stopped
// and then continues it in the foreground.
TEST_F(TerminalChangeTest, StoppedAndContinuedAtThePrompt) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n");
  std::string program = ShellQuote(BinaryPath("setupcnv"));
  auto tmux =
      Start("exec bash --norc --noprofile -i -c " +
            ShellQuote("stty -a > before; " + program + "; " + WriteWhole("stty -a", "stopped") +
                       "; fg; status=$?; " + WriteWhole("stty -a", "after") + "; exit $status"));
  tmux->SendText("SETUP");
  ASSERT_TRUE(WaitForEcho(*tmux, "SETUP", kEchoColumn + 5));
  CellGrid screen = tmux->Cells();
  ASSERT_TRUE(tmux->SignalProgram(SIGTSTP));
  auto written = [&](const char* name) {
    return TmuxSession::WaitFor([&] { return workspace_.Exists(name); });
  };
  ASSERT_TRUE(written("stopped"));
  EXPECT_EQ(workspace_.Read("stopped"), workspace_.Read("before"));
  // Continued: the whole screen drawn again over what the shell wrote, the keypad
  // transmitting, and the typing goes on where it was.
  ASSERT_TRUE(WaitForScreen(*tmux, screen, 80, 25)) << Dump(*tmux);
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux->Flag("keypad_cursor_flag"); }));
  tmux->SendText(".TXT");
  ASSERT_TRUE(WaitForEcho(*tmux, "SETUP.TXT", kEchoColumn + 9)) << Dump(*tmux);
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
  ASSERT_TRUE(written("after"));
  EXPECT_EQ(workspace_.Read("after"), workspace_.Read("before"));
}

}  // namespace
}  // namespace setupcnv::testing
