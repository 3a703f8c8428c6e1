#include "screen/terminal/terminal_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "errors/output_encoding.h"
#include "screen/terminal/terminal_device_impl.h"
#include "screen/terminal/terminal_signals.h"

namespace setupcnv {
namespace {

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

}  // namespace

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
//
// What the screen is about to show is vouched for first (the records of the
// progress lines shown are in the file): the hook runs before the drawing,
// and what it raises leaves the screen as it was. The give-back draws on the
// account of what was vouched for before.
void TerminalDevice::Refresh() {
  if (!display_ || released_ || console_ == nullptr) {
    pacer_.Shown();
    return;
  }
  if (!tty_->SendPending()) {
    display_ = false;
    pacer_.Shown();
    return;
  }
  if (tty_->output_pending()) {
    pacer_.Deferred();
    return;
  }
  if (before_refresh_ && !giving_back_) before_refresh_();
  pacer_.Shown();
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

void TerminalDevice::MarkChanged() {
  if (pacer_.Changed()) Refresh();
}

void TerminalDevice::RefreshIfDue() {
  if (pacer_.Due()) Refresh();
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
  if (display_ && pacer_.held()) Refresh();
}

void TerminalDevice::KeepAnswering(const Console& console) {
  console_ = &console;
  if (SignalsPending()) HandleSignals();
  if (display_) RefreshIfDue();
}

void TerminalDevice::Release(ReleaseMode mode) { GiveBack(mode, true); }

// With `wait`, the terminal is brought up to date before it is given back,
// however long it takes to take the output, unless a signal that ends the
// process comes first; without, it is given back at once.
void TerminalDevice::GiveBack(ReleaseMode mode, bool wait) {
  if (released_) return;
  giving_back_ = true;
  if (display_ && console_ != nullptr && tty_->taken_over()) {
    waiting_cursor_ = CursorState{console_->cursor_row(), console_->cursor_column(), true,
                                  CursorShape::kUnderline};
    Refresh();
    while (wait && pacer_.held() && display_ && tty_->AwaitOutput()) Refresh();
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
  if (before_signal_end_ && !giving_back_) before_signal_end_();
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

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(EndForSignal end_for_signal) {
  return std::make_unique<TerminalDevice>(end_for_signal);
}

}  // namespace setupcnv
