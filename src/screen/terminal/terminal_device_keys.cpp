#include <poll.h>

#include <csignal>

#include "screen/terminal/terminal_device_impl.h"
#include "screen/terminal/terminal_signals.h"

namespace setupcnv {

Key TerminalDevice::WaitKey(const Console& console, CursorShape shape) {
  console_ = &console;
  waiting_cursor_ = CursorState{console.cursor_row(), console.cursor_column(), true, shape};
  HandleSignals();
  Refresh();
  while (!keys_->has_key()) {
    if (keys_->exhausted()) {
      waiting_cursor_.reset();
      return Key::Char(13);  // input that has run out ends the line
    }
    ReadKeys(true);
  }
  waiting_cursor_.reset();
  return *keys_->Take();
}

std::optional<Key> TerminalDevice::TakeKey(const Console& console) {
  console_ = &console;
  HandleSignals();
  if (display_) RefreshIfDue();
  while (!keys_->has_key() && ReadKeys(false)) {
  }
  if (keys_->has_key()) return keys_->Take();
  if (keys_->exhausted()) throw KeysExhausted{};
  return std::nullopt;
}

void TerminalDevice::AwaitKey(const Console& console) {
  console_ = &console;
  HandleSignals();
  Refresh();
  while (!keys_->has_key()) {
    if (keys_->exhausted()) throw KeysExhausted{};
    ReadKeys(true);
  }
}

std::optional<Key> TerminalDevice::PeekKey(const Console& console) {
  console_ = &console;
  HandleSignals();
  while (!keys_->has_key() && ReadKeys(false)) {
  }
  return keys_->Peek();
}

void TerminalDevice::DiscardKeys() {
  if (!keys_->redirected()) HandleSignals();
  if (!keys_->Discard()) EndBySignal(SIGHUP);  // the terminal has gone: as if it had hung up
}

// Waits (when `block`) until input or a signal arrives, then reads one byte.
// True when it read one. Output held back goes on to the terminal meanwhile,
// as it takes it.
bool TerminalDevice::ReadKeys(bool block) {
  if (keys_->ExpireIfDue()) return false;
  const bool behind = display_ && tty_->output_pending();
  pollfd fds[3] = {{keys_->fd(), POLLIN, 0}, {wake_fd_, POLLIN, 0}, {-1, POLLOUT, 0}};
  if (behind) fds[2].fd = tty_->fd();
  int ready = poll(fds, 3, block ? keys_->WaitLimit() : 0);
  if (ready < 0) return false;  // a signal: the caller's loop deals with it
  if (fds[1].revents & POLLIN) HandleSignals();
  if (fds[2].revents != 0) CatchUp();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    KeyReader::Read read = keys_->ReadByte();
    if (read == KeyReader::Read::kGone) EndBySignal(SIGHUP);  // as if it had hung up
    return read == KeyReader::Read::kByte;
  }
  if (ready == 0 && block) keys_->Expire();
  return false;
}

// The terminal takes output again: the rest of the last refresh, then the
// console as it is now.
void TerminalDevice::CatchUp() {
  if (!display_ || released_) return;
  if (!tty_->SendPending()) {
    display_ = false;
  } else if (!tty_->output_pending() && pacer_.held()) {
    Refresh();
  }
}

}  // namespace setupcnv
