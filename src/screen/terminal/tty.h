#pragma once
// One terminal file descriptor: its modes, its output, and the give-back.
//
// Every setting the program makes on the terminal records its undo here, at
// the place it is made, on one list. Every way out replays that list, the
// latest setting first: the release at the hand-off and at the end, the stop
// on Ctrl+Z, and (from a copy prepared in advance, with async-signal-safe
// calls only) the restore on a crash signal.
//
// A terminal may stop taking output (a frozen session, a paused terminal), and
// the program must not stop with it: writes never block. What the terminal
// does not take at once is held here and sent on as it takes more. That needs
// a non-blocking descriptor, which only one of the program's own is: the
// shell shares the standard descriptors, and a non-blocking flag on them
// would break its own reads and writes. Modes are set at once, never after
// the output has drained.

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setupcnv {

struct TerminalSize {
  int rows = 0;  // 0 when the terminal cannot tell
  int columns = 0;
};

class Tty {
 public:
  // How far a give-back goes: the hand-off leaves the colours in force for the
  // program it starts, the end of the process and a stop put them back too.
  enum class GiveBack { kHandOff, kAll };

  // Takes `fd` over (and closes it in the end) when `owned`; output goes only
  // to an owned one, which is made non-blocking.
  Tty(int fd, bool owned);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }

  // Raw mode: every key byte as it comes, no echo, no signals from keys, no
  // flow control, output untouched. Its undo is the mode found when the Tty
  // was made; type-ahead survives both.
  void EnterRawMode();
  const termios& original_mode() const { return original_; }

  // Writes `setting` and records `undo` for the give-back; `hand_off` false
  // when the hand-off leaves the setting in force. False once the terminal
  // has gone away.
  bool Apply(std::string_view setting, std::string undo, bool hand_off = true);
  // Records `undo` for settings that later writes make (the drawing's).
  void RecordUndo(std::string undo, bool hand_off = true);

  // Replays the undo list, the latest setting first, and empties it. With
  // `wait`, output held back goes out before each mode is set, as far as
  // AwaitOutput lets it; without, the undo bytes are written as far as the
  // terminal takes them at once. Output still held back afterwards is dropped.
  void Restore(GiveBack how, bool wait = true);
  // True from the first setting made until the next Restore.
  bool taken_over() const { return !undo_.empty(); }

  // Sends `bytes` after any output held back, as far as the terminal takes
  // them now, in one write() unless it takes less; holds back the rest. False
  // once the terminal has gone away.
  bool Write(std::string_view bytes);
  // Sends on what is held back, as far as the terminal takes it now.
  bool SendPending();
  bool output_pending() const { return sent_ < pending_.size(); }
  // Waits until the terminal has taken everything held back; true then. False
  // as soon as a signal that ends the process has come, or the terminal has
  // gone away.
  bool AwaitOutput();

  TerminalSize Size() const;

 private:
  struct Undo {
    std::string bytes;            // written to the terminal...
    std::optional<termios> mode;  // ...or set on it
    bool hand_off = true;         // replayed at the hand-off too
  };
  void Record(Undo undo);
  void ArmCrashRestore() const;

  int fd_;
  bool owned_;
  std::string pending_;  // output held back, from sent_ on
  std::size_t sent_ = 0;
  bool have_original_ = false;
  termios original_{};
  std::vector<Undo> undo_;
};

}  // namespace setupcnv
