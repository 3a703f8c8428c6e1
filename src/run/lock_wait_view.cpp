#include "run/lock_wait_view.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "errors/escape.h"
#include "screen/write_all.h"

namespace setupcnv {
namespace {

// Inside the window, below the progress line and clear of the frame.
constexpr CellPosition kRowStart{.row = 12, .column = 12};
constexpr std::uint8_t kRowAttribute = MakeCellAttribute(colour::kWhite, colour::kCyan);

// The keys that give the wait up, as the line editor takes them for a break.
constexpr Key kGiveUpKeys[] = {Key::Char(27), Key::Char(3), Key::Extended(scan::kCtrlBreak)};

bool GivesUp(Key key) {
  for (Key give_up : kGiveUpKeys)
    if (key == give_up) return true;
  return false;
}

std::string_view LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

long SecondsLeft(const LockWait& wait) {
  const auto left = wait.patience - wait.waited;
  return left.count() <= 0 ? 0 : std::chrono::ceil<std::chrono::seconds>(left).count();
}

long WholeSeconds(std::chrono::milliseconds span) {
  return std::chrono::round<std::chrono::seconds>(span).count();
}

std::string Holder(const LockWait& wait) {
  std::string holder = "another run";
  if (wait.holder > 0) holder += " (pid " + std::to_string(wait.holder) + ")";
  return holder;
}

// The cells show code page 437: a byte of a host name outside printable
// ASCII would show as some other glyph, so it shows as '?'.
std::string RowName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown)
    if (c < ' ' || c > '~') c = '?';
  return shown;
}

void ReportLine(const std::string& line) { WriteAll(STDERR_FILENO, line + "\n"); }

}  // namespace

void LockWaitView::WaitBegins(const LockWait& wait) {
  if (!device_.has_display()) {
    ReportLine(Escape(wait.path, EscapeStyle::kName) + ": in use by " + Holder(wait) +
               ": waiting up to " + std::to_string(SecondsLeft(wait)) + " s");
    return;
  }
  for (int i = 0; i < kRowColumns; ++i)
    saved_[static_cast<std::size_t>(i)] = console_.CellAt(kRowStart.row, kRowStart.column + i);
  shown_seconds_ = -1;
  ShowRow(wait);
}

bool LockWaitView::KeepWaiting(const LockWait& wait) {
  if (!device_.has_display()) return true;
  ShowRow(wait);
  // Only the head of the queue is looked at, so no key typed ahead is read
  // past: a give-up key behind another key waits its turn.
  const std::optional<Key> key = device_.PeekKey(console_);
  if (!key || !GivesUp(*key)) return true;
  device_.TakeKey(console_);
  return false;
}

void LockWaitView::WaitEnds(const LockWait& wait, bool got_it) {
  if (!device_.has_display()) {
    const long seconds = WholeSeconds(wait.waited);
    ReportLine(Escape(wait.path, EscapeStyle::kName) +
               (got_it ? ": got the lock after " : ": gave up waiting after ") +
               std::to_string(seconds) + " s");
    return;
  }
  console_.PutCells(kRowStart, saved_);
  device_.Flush(console_);
}

void LockWaitView::ShowRow(const LockWait& wait) {
  const long seconds = SecondsLeft(wait);
  if (seconds == shown_seconds_) return;
  shown_seconds_ = seconds;
  const std::string name = RowName(LastComponent(wait.path));
  const std::string waiting = ": waiting " + std::to_string(seconds) + " s";
  std::string text = name + " in use by " + Holder(wait) + waiting;
  // A long pid leaves no room for the words around it.
  if (text.size() > kRowColumns && wait.holder > 0)
    text = name + " in use by pid " + std::to_string(wait.holder) + waiting;
  std::array<Cell, kRowColumns> row{};
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] = i < text.size() ? Cell{static_cast<std::uint8_t>(text[i]), kRowAttribute} : saved_[i];
  console_.PutCells(kRowStart, row);
}

}  // namespace setupcnv
