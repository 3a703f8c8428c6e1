/*
 * Runs a shell command in a private tmux server and lets a test read its screen as text or as
 * cells with attributes, send it keys, and learn its exit status. The constructor makes a
 * temporary directory for the server's socket and a status file, then starts a session whose
 * script runs the command, records its status and idles. Requests to the session pass through
 * Tmux, which adds the socket and has Run fork the tmux client and collect its output. Waiting
 * means polling the screen or the status file until a deadline. ProgramPid combines the pane's pid
 * with /proc to find the process to signal.
 */
#include "support/tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace setupcnv::testing {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
// A fixed name cannot clash, because each TmuxSession has a server of its own behind its own
// socket.
constexpr const char* kSessionName = "e2e";

struct ProcessResult {
  // The exit code, or 128 plus the signal's number: a program killed by signal 9 gives 137. 127
  // also stands for one that could not be executed.
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program found through PATH and waits for it. The output is read to its end before
// waitpid, since a child blocked on a full pipe would not exit. A nonzero status is returned, not
// thrown; exceptions stand for a failed pipe or fork.
ProcessResult Run(const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The copies made by dup2 do not inherit close-on-exec, so the program keeps 1 and 2 while the
    // original pipe ends close at exec.
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    unsetenv("TMUX");  // a test run from inside tmux must not count as nesting
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this write end open, the read loop below would not see end of file.
  close(pipe_fds[1]);
  ProcessResult result;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The VT100 line-drawing set, which capture-pane shows between SO and SI.
const std::map<char, std::string>& LineDrawingGlyphs() {
  static const std::map<char, std::string> kGlyphs = {
      {'j', "\u2518"}, {'k', "\u2510"}, {'l', "\u250C"}, {'m', "\u2514"}, {'n', "\u253C"},
      {'q', "\u2500"}, {'t', "\u251C"}, {'u', "\u2524"}, {'v', "\u2534"}, {'w', "\u252C"},
      {'x', "\u2502"}, {'a', "\u2592"}, {'`', "\u25C6"}, {'0', "\u2588"}, {'h', "\u2591"},
      {'~', "\u00B7"}, {'f', "\u00B0"}, {'g', "\u00B1"},
  };
  return kGlyphs;
}

// Applies the parameters of one SGR sequence, the text between ESC[ and m, to the pen in order:
// "1;31" sets bold and foreground 1. Codes not listed change nothing.
void ApplySgr(std::string_view parameters, TmuxCell& pen) {
  std::vector<int> codes;
  std::size_t start = 0;
  // The <= makes an empty piece count as 0: "" gives {0}, a reset, and "1;" gives {1, 0}.
  while (start <= parameters.size()) {
    std::size_t end = parameters.find_first_of(";:", start);
    if (end == std::string_view::npos) end = parameters.size();
    codes.push_back(std::atoi(std::string(parameters.substr(start, end - start)).c_str()));
    start = end + 1;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      pen = TmuxCell{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 5) {
      pen.blink = true;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.fg = code - 30;
    } else if (code >= 40 && code <= 47) {
      pen.bg = code - 40;
    } else if (code >= 90 && code <= 97) {
      // The bright colours follow the eight normal ones, so 91 becomes 9.
      pen.fg = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      pen.bg = code - 100 + 8;
    } else if (code == 39) {
      pen.fg = -1;
    } else if (code == 49) {
      pen.bg = -1;
    } else if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      int& colour = code == 38 ? pen.fg : pen.bg;
      // In 38;5;1 the foreground becomes 1, and skipping two codes keeps the 5 and the 1 from
      // being read as blink and bold.
      if (codes[i + 1] == 5 && i + 2 < codes.size()) {
        colour = codes[i + 2];
        i += 2;
      } else if (codes[i + 1] == 2) {
        colour = -2;  // true colour: nothing this program sends
        i += 4;
      }
    }
  }
}

// One row of `capture-pane -p -e -N` output as cells (wide characters are not expected).
// tmux sends an attribute only when it changes, across line ends too, so the
// pen carries over from the row before.
std::vector<TmuxCell> ParseRow(std::string_view line, int columns, TmuxCell& pen) {
  std::vector<TmuxCell> cells;
  bool line_drawing = false;
  std::size_t i = 0;
  while (i < line.size()) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
      // The sequence runs to its final byte, 0x40 to 0x7E, and any but m is skipped. One without a
      // final byte swallows the rest of the row.
      std::size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      if (end < line.size() && line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    if (byte == 0x1B) {  // a charset designation or other two-byte escape
      i += 3;
      continue;
    }
    if (byte == 0x0E || byte == 0x0F) {
      line_drawing = byte == 0x0E;
      ++i;
      continue;
    }
    // The UTF-8 lead byte gives the length, so a three-byte glyph that starts with 0xE2 still
    // fills one cell.
    std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    TmuxCell cell = pen;
    cell.glyph = std::string(line.substr(i, length));
    // A byte with no entry in the table keeps its own character.
    if (line_drawing && length == 1) {
      auto found = LineDrawingGlyphs().find(line[i]);
      if (found != LineDrawingGlyphs().end()) cell.glyph = found->second;
    }
    cells.push_back(cell);
    i += length;
  }
  // Pads a short row with default cells: 3 cells in 80 columns gain 77. The max keeps a longer row
  // from being cut.
  cells.resize(static_cast<std::size_t>(std::max<int>(columns, static_cast<int>(cells.size()))));
  return cells;
}

struct ProcessInfo {
  pid_t parent = 0;
  // In clock ticks since boot, so a larger value means a younger process.
  unsigned long long start_time = 0;
};

// Takes a snapshot of /proc by pid. A process that goes away during the scan is skipped when its
// stat can no longer be read, and the table is empty if /proc cannot be opened.
std::map<pid_t, ProcessInfo> ReadProcessTable() {
  std::map<pid_t, ProcessInfo> table;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return table;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Skips names that are not wholly a number, such as "self".
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;
    // The process name may itself hold spaces and parentheses, as in "42 (a) b) S 1", so the last
    // one marks its end.
    std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) continue;
    // Fields from the state on: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime cutime cstime priority nice threads
    // itrealvalue starttime.
    std::istringstream fields(stat.substr(after_name + 2));
    std::string state;
    ProcessInfo info;
    fields >> state >> info.parent;
    std::string skipped;
    // Seventeen fields, pgrp to itrealvalue, lie between the parent and the start time.
    for (int field = 0; field < 17; ++field) fields >> skipped;
    fields >> info.start_time;
    // Zombies are left out, so ProgramPid neither picks one nor counts it as a child.
    if (state != "Z") table[static_cast<pid_t>(pid)] = info;
  }
  closedir(proc);
  return table;
}

}  // namespace

std::string BinaryPath(std::string_view relative) {
  return std::string(SETUPCNV_BINARY_DIR) + "/" + std::string(relative);
}

// Within single quotes the shell takes everything literally but the quote itself, so each quote
// closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'. The result can be
// quoted again, as the constructor does with whole commands.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Builds a shell line that writes beside `file` and then renames, so a reader waiting for `file`
// finds it complete. `command` goes in unquoted, as shell text. The rename follows even when the
// command fails, and the line's status is that of mv.
std::string WriteWhole(std::string_view command, std::string_view file) {
  const std::string part = ShellQuote(std::string(file) + ".part");
  return std::string(command) + " > " + part + "; mv -f " + part + " " + ShellQuote(file);
}

// NOLINTNEXTLINE(readability-function-size): a table
TmuxSession::TmuxSession(const std::string& command, const TmuxOptions& options) {
  char pattern[] = "/tmp/setupcnv-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  status_file_ = directory_ + "/status";

  std::string script;
  // The steps are joined with &&, so if cd fails the command does not run and the status of cd is
  // the one recorded.
  if (!options.working_directory.empty())
    script += "cd " + ShellQuote(options.working_directory) + " && ";
  for (const auto& [name, value] : options.environment) {
    // The value is quoted but the name is not, so it must be a valid shell variable name.
    script += "export " + name + "=" + ShellQuote(value) + " && ";
  }
  // A shell of its own lets the command `exit` without losing its status.
  // The idle shell at the end keeps the pane alive, so the terminal stays as
  // the command left it (tmux reports a dead pane's cursor as hidden).
  script += "/bin/sh -c " + ShellQuote(command) + "; echo $? > " +
            ShellQuote(status_file_ + ".new") + "; mv " + ShellQuote(status_file_ + ".new") + " " +
            ShellQuote(status_file_) + "; exec sleep 2147483647";

  // An empty remain-on-exit-format keeps tmux from scrolling a "Pane is dead"
  // line onto the screen the test is about to read.
  Tmux({"start-server",
        ";",
        "set",
        "-g",
        "remain-on-exit",
        "on",
        ";",
        "set",
        "-g",
        "remain-on-exit-format",
        "",
        ";",
        "set",
        "-g",
        "default-terminal",
        options.term,
        ";",
        "set",
        "-g",
        "default-shell",
        "/bin/sh",
        ";",
        "set",
        "-g",
        "status",
        "off",
        ";",
        "set",
        "-g",
        "history-limit",
        "0",
        ";",
        "new-session",
        "-d",
        "-s",
        kSessionName,
        "-x",
        std::to_string(options.columns),
        "-y",
        std::to_string(options.rows),
        script});
}

// A destructor must not throw: a server that will not die is left to the system.
TmuxSession::~TmuxSession() {
  try {
    // Calls Run directly because Tmux would throw on a nonzero status, and the directory would
    // then stay behind. The server is stopped before its socket is removed.
    Run({"tmux", "-S", socket_, "kill-server"});
    Run({"rm", "-rf", directory_});
  } catch (const std::exception&) {
  }
}

std::string TmuxSession::Tmux(std::vector<std::string> arguments) const {
  // -S selects this session's server and -f /dev/null keeps the user's configuration out. No shell
  // is involved, so a lone ";" reaches tmux as its command separator.
  arguments.insert(arguments.begin(), {"tmux", "-u", "-S", socket_, "-f", "/dev/null"});
  ProcessResult result = Run(arguments);
  if (result.status != 0) {
    std::string line;
    for (const std::string& argument : arguments) line += " " + argument;
    throw std::runtime_error("tmux failed (" + std::to_string(result.status) + "):" + line + "\n" +
                             result.output);
  }
  return result.output;
}

std::string TmuxSession::Format(std::string_view format) const {
  std::string output = Tmux({"display-message", "-p", "-t", kSessionName, std::string(format)});
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

void TmuxSession::SendKeys(std::initializer_list<std::string_view> keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSessionName};
  // Without -l tmux looks names up, so "Enter" presses that key; SendText would type its five
  // letters.
  for (std::string_view key : keys) arguments.emplace_back(key);
  Tmux(arguments);
}

void TmuxSession::SendText(std::string_view text) {
  // The -- keeps a text that begins with a dash from being taken as an option.
  Tmux({"send-keys", "-l", "-t", kSessionName, "--", std::string(text)});
}

ScreenRows TmuxSession::Screen() const {
  ScreenRows rows = SplitLines(Tmux({"capture-pane", "-p", "-t", kSessionName}));
  for (std::string& row : rows) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  return rows;
}

std::string TmuxSession::Row(int row) const {
  ScreenRows rows = Screen();
  // Rows count from 1, and one off the screen reads as empty.
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
}

CellGrid TmuxSession::Cells() const {
  int columns = std::stoi(Format("#{pane_width}"));
  CellGrid grid;
  TmuxCell pen;
  // -e keeps the attribute sequences and -N the trailing spaces, whose colours would otherwise be
  // lost.
  for (const std::string& line :
       SplitLines(Tmux({"capture-pane", "-p", "-e", "-N", "-t", kSessionName}))) {
    grid.push_back(ParseRow(line, columns, pen));
  }
  return grid;
}

// Row and column count from 1. A position off the screen gives a default cell, not an error.
TmuxCell TmuxSession::CellAt(int row, int column) const {
  CellGrid grid = Cells();
  if (row < 1 || row > static_cast<int>(grid.size())) return {};
  const std::vector<TmuxCell>& cells = grid[row - 1];
  return column >= 1 && column <= static_cast<int>(cells.size()) ? cells[column - 1] : TmuxCell{};
}

TmuxCursor TmuxSession::Cursor() const {
  std::istringstream fields(Format("#{cursor_y} #{cursor_x} #{cursor_flag}"));
  TmuxCursor cursor;
  int visible = 0;
  fields >> cursor.row >> cursor.column >> visible;
  // tmux counts from 0: "4 10 1" becomes row 5, column 11, visible.
  ++cursor.row;
  ++cursor.column;
  cursor.visible = visible != 0;
  return cursor;
}

bool TmuxSession::Flag(std::string_view format_name) const {
  return Format("#{" + std::string(format_name) + "}") == "1";
}

bool TmuxSession::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so a timeout of zero still tests once, and the
    // last sleep is followed by a last test.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::WaitUntil(const std::function<bool(const ScreenRows&)>& done,
                            std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return done(Screen()); }, timeout);
}

// Looks within single rows, so a text wrapped over two rows is not found. Screen has cut trailing
// spaces, which `text` should therefore not rely on.
bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&](const ScreenRows& rows) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
          return row.find(text) != std::string::npos;
        });
      },
      timeout);
}

// The script renames the status file into place once it is written, so when it exists WaitForExit
// can read a whole number from it.
bool TmuxSession::exited() const { return access(status_file_.c_str(), F_OK) == 0; }

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  if (!WaitFor([&] { return exited(); }, timeout)) return std::nullopt;
  std::ifstream file(status_file_);
  int status = -1;
  file >> status;
  return status;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

// Finds the youngest process below the pane's shell that has no children, or 0. With shell 100,
// its child 101 and grandchild 102, the answer is 102, because 101 has a child.
pid_t TmuxSession::ProgramPid() const {
  if (exited()) return 0;
  pid_t shell = static_cast<pid_t>(std::stol(Format("#{pane_pid}")));
  std::map<pid_t, ProcessInfo> table = ReadProcessTable();
  auto is_descendant = [&](pid_t pid) {
    // The climb starts at the parent, so the shell is not its own descendant. The limit of 64 ends
    // it even if links read at different moments form a loop.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
      auto found = table.find(pid);
      if (found == table.end()) return false;
      pid = found->second.parent;
      if (pid == shell) return true;
    }
    return false;
  };
  auto has_children = [&](pid_t pid) {
    return std::any_of(table.begin(), table.end(),
                       [&](const auto& entry) { return entry.second.parent == pid; });
  };
  pid_t target = 0;
  unsigned long long youngest = 0;
  for (const auto& [pid, info] : table) {
    // On equal start times >= lets the higher pid win, as the map is in pid order.
    if (is_descendant(pid) && !has_children(pid) && info.start_time >= youngest) {
      target = pid;
      youngest = info.start_time;
    }
  }
  return target;
}

bool TmuxSession::SignalProgram(int signal) {
  pid_t target = ProgramPid();
  // The test for 0 matters: kill(0, signal) would signal the test's own process group.
  return target != 0 && kill(target, signal) == 0;
}

}  // namespace setupcnv::testing
