#pragma once
// Drives a program in a real terminal for end-to-end tests: a private, detached
// tmux server (its own socket, no configuration file) runs one shell command in
// an 80x25 pane; tests type keys into it, read the screen back as text or as
// coloured cells, resize it, signal the program and collect its exit status.
//
//   TmuxOptions options;
//   options.working_directory = workspace.path();
//   TmuxSession tmux(ShellQuote(BinaryPath("setupcnv")), options);
//   ASSERT_TRUE(tmux.WaitForText("Enter name of file to convert"));
//   tmux.SendText("SETUP.TXT");
//   tmux.SendKeys({"Enter"});
//   EXPECT_EQ(tmux.WaitForExit(), kStandInExitCode);  // the stand-in main program ran
//
// Everything that waits polls every 20 ms up to a timeout, so a passing test is
// as quick as the program under test.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setupcnv::testing {

// A path in the build tree (SETUPCNV_BINARY_DIR), e.g. BinaryPath("setupcnv")
// or BinaryPath("tests/e2e/console_demo").
std::string BinaryPath(std::string_view relative);

// `text` quoted for sh, so a path or argument can be pasted into a command.
std::string ShellQuote(std::string_view text);

// A shell command line that puts what `command` writes to standard output in
// `file` whole: written under another name, then renamed. A test that waits
// for `file` to exist then reads all of it, however busy the machine is:
//   WriteWhole("stty -g", "stty-after") is stty -g > 'stty-after.part'; mv ...
std::string WriteWhole(std::string_view command, std::string_view file);

struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "tmux-256color";  // TERM inside the pane
  // Exported before the command runs, in this order (e.g. {"LC_ALL", "C.UTF-8"}).
  std::vector<std::pair<std::string, std::string>> environment;
  std::string working_directory;  // empty: the test's own
};

// One screen cell as tmux holds it.
struct TmuxCell {
  std::string glyph = " ";  // UTF-8; line-drawing characters already turned into Unicode
  int fg = -1;              // -1 the terminal's default, else 0-255 (8-15 the bright colours)
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const TmuxCell&, const TmuxCell&) = default;
};

struct TmuxCursor {
  int row = 0;     // 1-based, like the console's positions
  int column = 0;  // 1-based
  bool visible = false;
};

using ScreenRows = std::vector<std::string>;          // one text per row, trailing blanks dropped
using CellGrid = std::vector<std::vector<TmuxCell>>;  // [row - 1][column - 1]

inline constexpr std::chrono::milliseconds kDefaultTimeout{5000};

class TmuxSession {
 public:
  // Starts `command` (a command line for its own sh -c) in a new pane. Its exit
  // status ($?, so 128 + n for death by signal n) is recorded when it ends; the
  // pane and its screen stay after that.
  explicit TmuxSession(const std::string& command, const TmuxOptions& options = {});
  ~TmuxSession();  // kills the server and removes its files
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name: "Enter", "Escape", "Left", "C-Left", "Home", "F1", "BSpace",
  // "Tab", "IC" (Ins), "DC" (Del), "C-c", "NPage", ... Each name is one key press.
  void SendKeys(std::initializer_list<std::string_view> keys);
  // Literal text, byte for byte.
  void SendText(std::string_view text);

  ScreenRows Screen() const;
  std::string Row(int row) const;  // 1-based; "" past the bottom
  CellGrid Cells() const;
  TmuxCell CellAt(int row, int column) const;  // 1-based
  TmuxCursor Cursor() const;
  // tmux's pane flags: "keypad_cursor_flag" (smkx in force), "alternate_on",
  // "window_bell_flag" (a bell rang since the session started), ...
  bool Flag(std::string_view format_name) const;

  // Polls `done` on the current screen until it holds; false on timeout.
  bool WaitUntil(const std::function<bool(const ScreenRows&)>& done,
                 std::chrono::milliseconds timeout = kDefaultTimeout) const;
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultTimeout) const;
  // Polls any condition, for checks beyond the screen text (cells, cursor, flags).
  static bool WaitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = kDefaultTimeout);

  // The command's exit status once it has ended; nullopt on timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout) const;
  bool exited() const;

  void Resize(int columns, int rows);

  // The program running in the pane now: the youngest process under the pane's
  // shell that has no children of its own; 0 when the command has ended.
  pid_t ProgramPid() const;
  // Sends `signal` to that program. False when the command has already ended.
  bool SignalProgram(int signal);

  // A scratch directory that lives as long as the session (for output files).
  const std::string& scratch_directory() const { return directory_; }

 private:
  std::string Tmux(std::vector<std::string> arguments) const;
  std::string Format(std::string_view format) const;

  std::string directory_;
  std::string socket_;
  std::string status_file_;
};

}  // namespace setupcnv::testing
