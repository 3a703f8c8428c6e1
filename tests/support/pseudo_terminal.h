#pragma once
// A pseudo-terminal that a test or a bench holds both ends of: a program runs
// on its terminal end as a user's would on theirs (its controlling terminal
// and its standard input, output and error), and the caller reads every byte
// it sends, types keys, resizes the terminal and signals the program.
//
//   PseudoTerminal pty;                     // 80x25
//   PtyChild child;
//   child.program = BinaryPath("setupcnv");
//   child.working_directory = workspace.path();
//   child.environment = {{"TERM", "xterm"}};
//   ASSERT_TRUE(pty.Start(child));
//   std::string first = pty.ReadUntilQuiet("Enter name of file to convert");
//   pty.Type("\r");
//
// Nothing reads the controlling end but the Read calls: a caller that stops
// calling them leaves the terminal to fill up, as a frozen session does, and
// the program's writes then block until it reads again.
//
// Needs nothing but the C library, so the benches use it without the test
// framework.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setupcnv::testing {

struct PtyChild {
  std::string program;                 // a path: no search of PATH
  std::vector<std::string> arguments;  // after the program's name
  std::string working_directory;       // empty: the caller's
  // Set in the child's environment over the caller's, in this order
  // (e.g. {"TERM", "vt220"}, {"LC_ALL", "C"}).
  std::vector<std::pair<std::string, std::string>> environment;
};

// How a child process ended, or that it had not by the deadline.
struct ChildEnd {
  enum class How { kRunning, kExited, kKilled };
  How how = How::kRunning;
  int number = 0;  // the exit code, or the signal that killed it

  bool running() const { return how == How::kRunning; }
  bool ExitedWith(int code) const { return how == How::kExited && number == code; }
  bool KilledBy(int signal) const { return how == How::kKilled && number == signal; }
  // "still running", "exited with 0", "killed by signal 15 (Terminated)", for failure messages.
  std::string Describe() const;
};

// One read from the controlling end, as it came.
struct PtyChunk {
  std::chrono::steady_clock::time_point at;
  std::string bytes;
};

class PseudoTerminal {
 public:
  // Opens the pair and sets its size. ok() tells whether that worked.
  explicit PseudoTerminal(int columns = 80, int rows = 25);
  // A child still running is killed (SIGKILL) and reaped; both ends are closed.
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return controller_ >= 0; }
  // The controlling end (the "master"): what the terminal's user sees and types.
  int controller() const { return controller_; }

  // The terminal end, opened in this process on first use (without making it
  // the controlling terminal), for code under test that works on a terminal
  // descriptor itself. A pair that a child runs on should not have it open
  // here: the end of the child's output then shows only once every holder of
  // the terminal end has gone.
  int terminal();

  // Sets the terminal's size (TIOCSWINSZ on the controlling end): the kernel
  // sends SIGWINCH to the terminal's foreground process group.
  bool Resize(int columns, int rows) const;

  // Starts `child` in a session of its own with the terminal end as its
  // controlling terminal and its descriptors 0-2, its signal mask empty and
  // every signal at its default action. False when the pair or the fork
  // failed; a child that cannot chdir or exec ends with 126 or 127.
  bool Start(const PtyChild& child);
  pid_t child() const { return child_; }

  // Types `keys`: writes them to the controlling end whole. False on a short write.
  bool Type(std::string_view keys) const;

  // What the program sends until `quiet` passes without a byte, read by read
  // as it arrives. `ended` is set when the terminal end has no holder left
  // (the child and everything it started have gone).
  std::vector<PtyChunk> ReadChunks(std::chrono::milliseconds quiet, bool* ended = nullptr) const;

  // What the program sends until it contains `text` and then `quiet` passes
  // without a byte; or until `timeout`, or the end of the output. With an
  // empty `text`, until the first quiet.
  std::string ReadUntilQuiet(std::string_view text = {},
                             std::chrono::milliseconds quiet = std::chrono::milliseconds(250),
                             std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // Everything written to the terminal and not read yet, as far as `quiet`
  // shows: for code in this process, whose writes are there when it returns.
  std::string Written(std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) const;

  // Bytes written to the terminal end that nobody has read yet (FIONREAD).
  std::size_t Unread() const;

  // Sends `signal` to the child. False when there is none or kill fails.
  bool Signal(int signal) const;

  // Waits up to `deadline` for the child to end and reaps it. Once it has
  // ended, the same answer is given again.
  ChildEnd WaitForEnd(std::chrono::milliseconds deadline);

 private:
  std::vector<PtyChunk> ReadChunks(std::chrono::milliseconds quiet,
                                   std::chrono::steady_clock::time_point deadline,
                                   bool* ended) const;

  int controller_ = -1;
  int terminal_ = -1;
  std::string terminal_name_;
  pid_t child_ = -1;
  std::optional<ChildEnd> ended_;
};

}  // namespace setupcnv::testing
