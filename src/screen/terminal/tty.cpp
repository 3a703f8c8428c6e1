#include "screen/terminal/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace setupcnv {

Tty::Tty(int fd, bool owned) : fd_(fd), owned_(owned) {
  have_original_ = tcgetattr(fd_, &original_) == 0;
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
  while (tcsetattr(fd_, TCSADRAIN, &raw) != 0 && errno == EINTR) {
  }
  raw_ = true;
}

void Tty::RestoreMode() {
  if (!have_original_ || !raw_) return;
  while (tcsetattr(fd_, TCSADRAIN, &original_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

bool Tty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

TerminalSize Tty::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

}  // namespace setupcnv
