#include "screen/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "errors/output_encoding.h"
#include "screen/console.h"
#include "screen/terminal/key_reader.h"
#include "screen/terminal/renderer.h"
#include "screen/terminal/terminal_capabilities.h"
#include "screen/terminal/terminal_signals.h"
#include "screen/terminal/tty.h"

namespace setupcnv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRefreshInterval = std::chrono::microseconds(16'667);  // about 60 a second
// The conversion changes the screen millions of times a second, and reading the
// clock costs more than most of those changes: it is read at the first change
// after a refresh and then at every so many changes.
constexpr int kChangesPerClockRead = 8;

class TerminalDevice final : public ConsoleDevice {
 public:
  explicit TerminalDevice(EndForSignal end_for_signal);
  ~TerminalDevice() override;

  void Bell() override;
  void ScreenChanged(const Console& console) override;
  void Flush(const Console& console) override;
  void KeepAnswering(const Console& console) override;
  Key WaitKey(const Console& console, CursorShape shape) override;
  std::optional<Key> TakeKey(const Console& console) override;
  void AwaitKey(const Console& console) override;
  void DiscardKeys() override;
  void Release(ReleaseMode mode) override;
  bool has_display() const override { return renderer_.has_value(); }

 private:
  CursorState ConsoleCursor() const;
  void Refresh();
  void MarkChanged();
  void RefreshIfDue();
  void TakeOverTerminal();
  void HandleSignals();
  void Stop();
  bool ReadKeys(bool block);
  void CatchUp();
  void GiveBack(ReleaseMode mode, bool wait);
  [[noreturn]] void EndBySignal(int signal);

  EndForSignal end_for_signal_;
  std::unique_ptr<Tty> tty_;  // the terminal: display, keys, or both
  bool display_ = false;
  bool utf8_ = false;
  int wake_fd_ = -1;
  TerminalCapabilities caps_;
  std::optional<Renderer> renderer_;
  std::optional<KeyReader> keys_;
  const Console* console_ = nullptr;
  std::optional<CursorState> waiting_cursor_;  // the cursor WaitKey shows
  bool bell_ = false;
  bool changed_ = false;          // the console holds something the terminal does not show
  Clock::time_point changed_at_;  // when that began
  int changes_unclocked_ = 0;
  bool released_ = false;
};

TerminalDevice* live_device = nullptr;
std::terminate_handler previous_terminate = nullptr;

void ReleaseLiveDevice() {
  if (live_device != nullptr) live_device->Release(ConsoleDevice::ReleaseMode::kExit);
}

[[noreturn]] void TerminateAfterRelease() {
  ReleaseLiveDevice();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

TerminalDevice::TerminalDevice(EndForSignal end_for_signal) : end_for_signal_(end_for_signal) {
  wake_fd_ = InstallSignalHandlers();
  bool keys_from_terminal = isatty(STDIN_FILENO) != 0;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    tty_ = std::make_unique<Tty>(fd, true);
    display_ = true;
  } else if (keys_from_terminal) {
    tty_ = std::make_unique<Tty>(STDIN_FILENO, false);  // keys only: nothing is drawn on it
  }
  utf8_ = LocaleIsUtf8();
  std::optional<TerminalCapabilities> terminfo;
  if (tty_) terminfo = TerminalCapabilities::FromTerminfo(nullptr, tty_->fd());
  caps_ = terminfo ? std::move(*terminfo) : TerminalCapabilities::Ansi();
  std::vector<KeyString> keys = XtermKeyStrings();
  keys.insert(keys.end(), caps_.keys.begin(), caps_.keys.end());
  keys_.emplace(keys_from_terminal ? tty_->fd() : -1, keys, utf8_);
  if (display_) renderer_.emplace(caps_, utf8_ ? GlyphSet::Utf8() : GlyphSet::Narrow(caps_.acsc));
  TakeOverTerminal();
  live_device = this;
  static const bool kRegistered = [] {
    std::atexit(ReleaseLiveDevice);
    previous_terminate = std::set_terminate(TerminateAfterRelease);
    return true;
  }();
  (void)kRegistered;
}

TerminalDevice::~TerminalDevice() {
  console_ = nullptr;  // the console may be gone already: restore without a last refresh
  Release(ReleaseMode::kExit);
  if (live_device == this) live_device = nullptr;
}

void TerminalDevice::TakeOverTerminal() {
  if (!tty_) return;
  bool typed_under_own_mode = !tty_->taken_over();
  tty_->EnterRawMode();
  if (typed_under_own_mode) keys_->CountTypedAhead(tty_->original_mode());
  if (display_) {
    // The drawing sets colours and hides the cursor: the cursor is shown again
    // at every give-back, the colours are reset when the process ends or stops.
    tty_->RecordUndo(caps_.reset_cursor_style + caps_.sgr0, false);
    tty_->RecordUndo(caps_.cnorm);
    std::string setup = caps_.smkx;
    if (!utf8_ && !caps_.acsc.empty()) setup += caps_.enacs;
    if (!tty_->Apply(setup, caps_.rmkx)) display_ = false;
  }
}

CursorState TerminalDevice::ConsoleCursor() const {
  if (waiting_cursor_) return *waiting_cursor_;
  return {console_->cursor_row(), console_->cursor_column(), console_->cursor_visible(),
          CursorShape::kUnderline};
}

// A terminal that has not taken the last refresh whole yet gets no new one:
// the next, once it has, shows the console as it is then, with whatever
// changed in between in one diff.
void TerminalDevice::Refresh() {
  if (!display_ || released_ || console_ == nullptr) {
    changed_ = false;
    return;
  }
  if (!tty_->SendPending()) {
    display_ = false;
    changed_ = false;
    return;
  }
  if (tty_->output_pending()) {
    changed_ = true;  // looked at again a refresh interval from now
    changed_at_ = Clock::now();
    changes_unclocked_ = 0;
    return;
  }
  changed_ = false;
  TerminalSize size = tty_->Size();
  int rows = size.rows > 0 ? size.rows : caps_.terminfo_lines > 0 ? caps_.terminfo_lines : kRows;
  int columns = size.columns > 0          ? size.columns
                : caps_.terminfo_cols > 0 ? caps_.terminfo_cols
                                          : kColumns;
  renderer_->SetTerminalSize(rows, columns);
  std::string bytes = renderer_->Render(console_->cells(), ConsoleCursor(), bell_);
  bell_ = false;
  if (!bytes.empty() && !tty_->Write(bytes)) display_ = false;
}

// A change is shown once it has waited a refresh interval, so a burst of
// changes (the whole first screen, or many progress lines) goes out as one
// refresh, and a stream of them at most about 60 times a second.
void TerminalDevice::MarkChanged() {
  if (!changed_) {
    changed_ = true;
    changed_at_ = Clock::now();
    changes_unclocked_ = 0;
  } else if (++changes_unclocked_ >= kChangesPerClockRead) {
    changes_unclocked_ = 0;
    RefreshIfDue();
  }
}

void TerminalDevice::RefreshIfDue() {
  if (changed_ && Clock::now() - changed_at_ >= kRefreshInterval) Refresh();
}

void TerminalDevice::Bell() {
  if (!display_) return;
  bell_ = true;
  MarkChanged();
}

void TerminalDevice::ScreenChanged(const Console& console) {
  console_ = &console;
  if (SignalsPending()) HandleSignals();
  if (display_) MarkChanged();
}

void TerminalDevice::Flush(const Console& console) {
  console_ = &console;
  if (SignalsPending()) HandleSignals();
  if (display_ && changed_) Refresh();
}

void TerminalDevice::KeepAnswering(const Console& console) {
  console_ = &console;
  if (SignalsPending()) HandleSignals();
  if (display_) RefreshIfDue();
}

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

void TerminalDevice::DiscardKeys() {
  if (!keys_->redirected()) HandleSignals();
  if (!keys_->Discard()) EndBySignal(SIGHUP);  // the terminal has gone: as if it had hung up
}

void TerminalDevice::Release(ReleaseMode mode) { GiveBack(mode, true); }

// With `wait`, the terminal is brought up to date before it is given back,
// however long it takes to take the output, unless a signal that ends the
// process comes first; without, it is given back at once.
void TerminalDevice::GiveBack(ReleaseMode mode, bool wait) {
  if (released_) return;
  if (display_ && console_ != nullptr && tty_->taken_over()) {
    waiting_cursor_ = CursorState{console_->cursor_row(), console_->cursor_column(), true,
                                  CursorShape::kUnderline};
    Refresh();
    while (wait && changed_ && display_ && tty_->AwaitOutput()) Refresh();
    waiting_cursor_.reset();
  }
  if (tty_) {
    tty_->Restore(mode == ReleaseMode::kHandOff ? Tty::GiveBack::kHandOff : Tty::GiveBack::kAll,
                  wait);
  }
  RestoreStartSignals();
  released_ = true;
  if (live_device == this) live_device = nullptr;
  // One that came while the terminal was ours ends the process now, whatever
  // was to follow the release.
  int terminate = SignalsPending() ? TakePendingSignals().terminate : 0;
  if (terminate != 0) end_for_signal_(terminate);
}

void TerminalDevice::EndBySignal(int signal) {
  GiveBack(ReleaseMode::kExit, false);  // the signal's own default action is back
  end_for_signal_(signal);
  std::abort();  // an EndForSignal never returns
}

void TerminalDevice::HandleSignals() {
  if (!SignalsPending()) return;
  PendingSignals pending = TakePendingSignals();
  if (pending.terminate != 0) EndBySignal(pending.terminate);
  if (released_) return;
  if (pending.stop) {
    Stop();
    pending.resume = true;
  }
  if (pending.resume) TakeOverTerminal();
  if ((pending.resume || pending.resize) && display_) {
    renderer_->Invalidate();
    Refresh();
  }
}

void TerminalDevice::Stop() {
  if (tty_) tty_->Restore(Tty::GiveBack::kAll);
  if (TerminateSignalPending()) EndBySignal(TakePendingSignals().terminate);
  StopProcess();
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
  } else if (!tty_->output_pending() && changed_) {
    Refresh();
  }
}

}  // namespace

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(EndForSignal end_for_signal) {
  return std::make_unique<TerminalDevice>(end_for_signal);
}

}  // namespace setupcnv
