/*
 * Turns bytes from one of two sources into a queue of keys. Terminal bytes go through the decoder,
 * and the time of the last one decides when an unfinished sequence is given up; redirected bytes
 * become character keys directly. The caller polls fd() for at most WaitLimit(), then calls
 * ReadByte() when input is there or Expire() when the wait ran out.
 */
#include "screen/terminal/key_reader.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace setupcnv {
namespace {

constexpr auto kEscapeTimeout = std::chrono::milliseconds(25);
// Enough for anything a person can type ahead; past that the rest is dropped
// with the next discard.
constexpr int kMostDiscardReads = 64;

}  // namespace

KeyReader::KeyReader(int terminal_fd, const std::vector<KeyString>& key_strings, bool utf8)
    : terminal_fd_(terminal_fd), decoder_(key_strings, utf8) {}

int KeyReader::fd() const { return redirected() ? STDIN_FILENO : terminal_fd_; }

void KeyReader::CountTypedAhead(const termios& own_mode) {
  int waiting = 0;
  if (redirected() || ioctl(terminal_fd_, FIONREAD, &waiting) != 0) return;
  typed_before_take_over_ = waiting;
  line_feed_was_enter_ = (own_mode.c_iflag & ICRNL) != 0;
}

std::optional<Key> KeyReader::Take() {
  if (queue_.empty()) return std::nullopt;
  Key key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<Key> KeyReader::Peek() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

int KeyReader::WaitLimit() const {
  if (redirected() || !decoder_.incomplete()) return -1;
  auto left = last_input_ + kEscapeTimeout - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up so that the wait does not end too soon: 14.2 ms left gives 15, where 14 would wake
  // the caller while ExpireIfDue still answers false.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool KeyReader::ExpireIfDue() {
  if (redirected() || !decoder_.incomplete()) return false;
  if (Clock::now() - last_input_ < kEscapeTimeout) return false;
  Expire();
  return true;
}

void KeyReader::Expire() {
  if (redirected() || !decoder_.incomplete()) return;
  decoder_.Expire();
  CollectDecodedKeys();
}

KeyReader::Read KeyReader::ReadByte() {
  return redirected() ? ReadRedirectedByte() : ReadTerminalByte();
}

KeyReader::Read KeyReader::ReadTerminalByte() {
  char byte = 0;
  ssize_t n = read(terminal_fd_, &byte, 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::kNothing;
  if (n <= 0) return Read::kGone;
  // The count goes down for each old byte, whatever it is; once it reaches 0, a line feed is
  // passed on unchanged.
  if (typed_before_take_over_ > 0) {
    --typed_before_take_over_;
    if (byte == '\n' && line_feed_was_enter_) byte = '\r';
  }
  last_input_ = Clock::now();
  decoder_.Feed(std::string_view(&byte, 1));
  CollectDecodedKeys();
  return Read::kByte;
}

// One byte at a time, so that input this program does not use is left for the
// program it hands off to.
KeyReader::Read KeyReader::ReadRedirectedByte() {
  unsigned char byte = 0;
  ssize_t n = read(STDIN_FILENO, &byte, 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::kNothing;
  if (n <= 0) {
    input_exhausted_ = true;
    return Read::kNothing;
  }
  // CR LF queues a single 13: the CR gives it and the LF is swallowed. LF LF queues two, since
  // only a CR sets the flag.
  bool line_feed_after_return = byte == '\n' && after_carriage_return_;
  after_carriage_return_ = byte == '\r';
  if (!line_feed_after_return) queue_.push_back(Key::Char(byte == '\n' ? 13 : byte));
  return Read::kByte;
}

bool KeyReader::Discard() {
  queue_.clear();
  if (redirected()) return true;
  char buffer[256];
  for (int reads = 0; reads < kMostDiscardReads; ++reads) {
    pollfd waiting{terminal_fd_, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0) break;
    ssize_t n = read(terminal_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) return false;
  }
  typed_before_take_over_ = 0;
  // Closes a half-received sequence, so that its start cannot join the bytes typed next; the keys
  // this yields are thrown away below.
  decoder_.Expire();
  while (decoder_.Next()) {
  }
  return true;
}

void KeyReader::CollectDecodedKeys() {
  while (std::optional<Key> key = decoder_.Next()) queue_.push_back(*key);
}

}  // namespace setupcnv
