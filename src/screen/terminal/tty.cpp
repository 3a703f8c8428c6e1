#include "screen/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "screen/terminal/terminal_signals.h"
#include "screen/write_all.h"

namespace setupcnv {
namespace {

// How often a wait for the terminal to take output looks for a signal that
// came just before it began.
constexpr int kSignalCheckMilliseconds = 100;

// At once: waiting for the output to drain would wait on a terminal that may
// never take it. Output already written is processed as it was written, so
// changing the mode under it changes nothing of it.
void SetMode(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

Tty::Tty(int fd, bool owned) : fd_(fd), owned_(owned) {
  have_original_ = tcgetattr(fd_, &original_) == 0;
  if (owned_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

Tty::~Tty() {
  if (owned_) close(fd_);
}

void Tty::EnterRawMode() {
  if (!have_original_) return;
  termios raw = original_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetMode(fd_, raw);
  Record({.bytes = {}, .mode = original_, .hand_off = true});
}

bool Tty::Apply(std::string_view setting, std::string undo, bool hand_off) {
  bool written = Write(setting);
  RecordUndo(std::move(undo), hand_off);
  return written;
}

void Tty::RecordUndo(std::string undo, bool hand_off) {
  Record({.bytes = std::move(undo), .mode = std::nullopt, .hand_off = hand_off});
}

// A setting made again while its undo is still on the list (the terminal
// taken over again after a stop this program did not see) needs no second undo.
void Tty::Record(Undo undo) {
  bool known = std::any_of(undo_.begin(), undo_.end(), [&](const Undo& recorded) {
    return recorded.mode.has_value() == undo.mode.has_value() && recorded.bytes == undo.bytes &&
           recorded.hand_off == undo.hand_off;
  });
  if (!known) undo_.push_back(std::move(undo));
  ArmCrashRestore();
}

void Tty::Restore(GiveBack how, bool wait) {
  DisarmEmergencyRestore();
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    if (how == GiveBack::kHandOff && !undo->hand_off) continue;
    if (undo->mode) {
      // Output sent after a mode change would be processed under the new mode.
      if (wait) wait = AwaitOutput();
      SetMode(fd_, *undo->mode);
    } else {
      Write(undo->bytes);
    }
  }
  if (wait) AwaitOutput();
  undo_.clear();
  pending_.clear();
  sent_ = 0;
}

// The crash restore writes its bytes and then sets the one mode: the same
// replay, since raw mode is the first setting made.
void Tty::ArmCrashRestore() const {
  std::string bytes;
  const termios* mode = nullptr;
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    if (undo->mode) {
      mode = &*undo->mode;
    } else {
      bytes += undo->bytes;
    }
  }
  ArmEmergencyRestore(fd_, bytes, mode);
}

bool Tty::Write(std::string_view bytes) {
  if (!owned_) return WriteAll(fd_, bytes);
  pending_.append(bytes);
  return SendPending();
}

bool Tty::SendPending() {
  while (output_pending()) {
    ssize_t n = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      pending_.clear();
      sent_ = 0;
      return false;
    }
    sent_ += static_cast<std::size_t>(n);
  }
  pending_.clear();
  sent_ = 0;
  return true;
}

bool Tty::AwaitOutput() {
  while (output_pending()) {
    if (TerminateSignalPending()) return false;
    // A signal ends the poll early (handlers never restart it).
    pollfd room{fd_, POLLOUT, 0};
    if (poll(&room, 1, kSignalCheckMilliseconds) > 0 && !SendPending()) return false;
  }
  return true;
}

TerminalSize Tty::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

}  // namespace setupcnv
