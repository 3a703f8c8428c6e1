#pragma once
// The keyboard half of the terminal device: reads keys from the terminal, or
// from standard input when that is redirected, and queues them. The device
// owns the wait (one poll for keys, signals and output); this class says what
// to wait on and takes in what arrives.
//
// Keys are read from the terminal a byte at a time and only while no key is
// queued, so keys typed ahead and not used are still there for the program
// handed off to. Bytes typed before the terminal was taken over are read as
// its own mode made them: with ICRNL, a line feed among them is the Enter key.
// A lone Esc is told from the start of an escape sequence by a short timeout.
//
// Redirected keys: each byte is a character key; LF (or CR LF) is Enter. The
// redirected input is read a byte at a time too, and once it has run out no
// key will ever come: exhausted() says so.

#include <termios.h>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "screen/key.h"
#include "screen/terminal/key_decoder.h"

namespace setupcnv {

class KeyReader {
 public:
  // Keys from the terminal on `terminal_fd`, decoded by `key_strings`; with
  // `terminal_fd` -1, from redirected standard input.
  KeyReader(int terminal_fd, const std::vector<KeyString>& key_strings, bool utf8);

  bool redirected() const { return terminal_fd_ < 0; }
  // What to poll for input.
  int fd() const;

  // The terminal has just been taken over from its own mode (`own_mode`):
  // the bytes already waiting on it were typed under that mode.
  void CountTypedAhead(const termios& own_mode);

  bool has_key() const { return !queue_.empty(); }
  std::optional<Key> Take();
  std::optional<Key> Peek() const;
  // Redirected input has run out and every key of it has been taken.
  bool exhausted() const { return input_exhausted_ && queue_.empty(); }

  // How long a wait for the next byte may last, in milliseconds: -1 without
  // limit, or what is left of a lone Esc's time to become a sequence.
  int WaitLimit() const;
  // A lone Esc whose time is up becomes the Esc key; true when one did.
  bool ExpireIfDue();
  // A wait bounded by WaitLimit timed out with no byte: the Esc's time is up.
  void Expire();

  enum class Read { kNothing, kByte, kGone };
  // Reads the byte that poll found waiting on fd(). kGone: the terminal has
  // gone away.
  Read ReadByte();

  // Empties the queue, and reads and drops every byte waiting on the
  // terminal. Redirected input is left unread: what follows belongs to
  // whoever reads it next. False when the terminal has gone away.
  bool Discard();

 private:
  using Clock = std::chrono::steady_clock;

  Read ReadTerminalByte();
  Read ReadRedirectedByte();
  void CollectDecodedKeys();

  int terminal_fd_;
  KeyDecoder decoder_;
  std::deque<Key> queue_;
  Clock::time_point last_input_{};
  // Bytes typed before the program took the terminal over, still unread.
  int typed_before_take_over_ = 0;
  bool line_feed_was_enter_ = false;
  bool input_exhausted_ = false;
  bool after_carriage_return_ = false;
};

}  // namespace setupcnv
