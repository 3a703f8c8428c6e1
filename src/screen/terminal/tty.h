#pragma once
// One terminal file descriptor: its original mode, raw mode, whole writes.

#include <termios.h>

#include <string_view>

namespace setupcnv {

struct TerminalSize {
  int rows = 0;  // 0 when the terminal cannot tell
  int columns = 0;
};

class Tty {
 public:
  // Takes `fd` over (and closes it in the end) when `owned`.
  Tty(int fd, bool owned);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }

  // Raw mode: every key byte as it comes, no echo, no signals from keys, no
  // flow control, output untouched. The mode found first is kept for Restore;
  // type-ahead survives both.
  void EnterRawMode();
  void RestoreMode();
  const termios& original_mode() const { return original_; }
  bool raw() const { return raw_; }

  // All of `bytes`, in one write() unless the terminal takes less. False once
  // the terminal has gone away.
  bool Write(std::string_view bytes);

  TerminalSize Size() const;

 private:
  int fd_;
  bool owned_;
  bool have_original_ = false;
  bool raw_ = false;
  termios original_{};
};

}  // namespace setupcnv
