// LineEditor under random keys, from any start cell and in any colours, over a
// screen full of other text. After every key: the line holds at most 255
// characters, the edit position lies within it, and the whole screen is what
// the writing rules make of the start screen and the echo: the line's bytes
// from its start cell on, spaces where a longer line stood, every other cell
// as it was (moved up by the scrolls the echo needed). Enter runs one line
// end; a break request changes nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "screen/console.h"
#include "screen/console_device.h"
#include "screen/key.h"
#include "screen/line_editor.h"

namespace setupcnv {
namespace {

using Screen = std::array<Cell, kRows * kColumns>;

class QuietDevice : public ConsoleDevice {
 public:
  void Bell() override { ++bells; }
  void ScreenChanged(const Console&) override {}
  void Flush(const Console&) override {}
  void KeepAnswering(const Console&) override {}
  Key WaitKey(const Console&, CursorShape) override { return Unexpected(); }
  std::optional<Key> TakeKey(const Console&) override { return std::nullopt; }
  void AwaitKey(const Console&) override { Unexpected(); }
  void DiscardKeys() override {}
  void Release(ReleaseMode) override {}
  bool has_display() const override { return false; }

  int bells = 0;

 private:
  [[noreturn]] static Key Unexpected() {
    FUZZ_CHECK(false, "the editor waited for a key");
    __builtin_unreachable();
  }
};

struct Place {
  int row = 1;
  int column = 1;
};

template <typename Cells>
auto& At(Cells& screen, int row, int column) {
  return screen[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
}

void Scroll(Screen& screen, std::uint8_t attribute) {
  std::copy(&At(screen, 2, 1), &At(screen, kTextAreaRows + 1, 1), &At(screen, 1, 1));
  std::fill(&At(screen, kTextAreaRows, 1), &At(screen, kTextAreaRows + 1, 1), Cell{32, attribute});
}

// Whole screens are compared as bytes: a cell by cell loop costs more than
// the editor it checks.
bool Same(const Screen& a, const Screen& b) {
  static_assert(sizeof(Cell) == 2);
  return std::memcmp(a.data(), b.data(), sizeof(Screen)) == 0;
}

// Where the writing rules put a run of ordinary characters written from
// `start`: each character's row and column at the time it was written, and the
// scrolls that had happened by then.
struct Run {
  std::vector<Place> cells;
  std::vector<int> scrolls_before;
};

void LineEnd(Place& cursor, int& scrolls) {
  cursor.column = 1;
  if (cursor.row < kTextAreaRows) {
    ++cursor.row;
  } else {
    cursor.row = kTextAreaRows;
    ++scrolls;
  }
}

Run Write(Place start, int count) {
  Run run;
  run.cells.reserve(static_cast<std::size_t>(count));
  run.scrolls_before.reserve(static_cast<std::size_t>(count));
  Place cursor = start;
  int scrolls = 0;
  for (int i = 0; i < count; ++i) {
    if (cursor.column > kColumns) LineEnd(cursor, scrolls);
    run.cells.push_back(cursor);
    run.scrolls_before.push_back(scrolls);
    ++cursor.column;
  }
  return run;
}

// A row of the text area written before `scrolls_before` scrolls has since moved
// up by the later ones; row 25 never moves.
int RowNow(int row, int scrolls_before, int scrolls) {
  return row <= kTextAreaRows ? row - (scrolls - scrolls_before) : row;
}

bool IsTyped(const Key& key) {
  if (key.extended) return false;
  constexpr std::uint8_t kTypedControls[] = {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
  if (key.code >= 32) return true;
  for (std::uint8_t code : kTypedControls)
    if (key.code == code) return true;
  return false;
}

// One InputLine call, from the console's state as it stands. The screen the
// rules give is kept from key to key and only the line's cells are written
// again, so a check costs little more than the key it checks.
class Call {
 public:
  explicit Call(Console& console)
      : console_(console),
        editor_(console),
        start_{console.cursor_row(), console.cursor_column()},
        before_(console.cells()),
        attribute_(console.attribute()),
        run_(Write(start_, kMaxInputLine + 1)),
        expected_(before_) {}

  LineEditor::Step Feed(Key key, QuietDevice& device) {
    line_before_ = editor_.line();
    const int position = editor_.position();
    const bool insert = editor_.insert_mode();
    const int bells = device.bells;
    const Place cursor{console_.cursor_row(), console_.cursor_column()};

    // Up to this key the screen was `expected_`: the last check said so.
    const LineEditor::Step step = editor_.Feed(key);
    if (step == LineEditor::Step::kBreak) {
      FUZZ_CHECK(Same(console_.cells(), expected_) && editor_.line() == line_before_,
                 "the break changed things");
      return step;
    }
    if (step == LineEditor::Step::kDone) {
      CheckLineEnd(expected_, cursor);
      return step;
    }
    const std::string& now = editor_.line();
    FUZZ_CHECK(now.size() <= kMaxInputLine, "%zu characters", now.size());
    FUZZ_CHECK(editor_.position() >= 0 && editor_.position() <= static_cast<int>(now.size()),
               "position %d in a line of %zu", editor_.position(), now.size());
    if (IsTyped(key)) CheckTyped(key.code, line_before_, position, insert, bells, device.bells);
    // Only the cells from the first character the key changed on can differ
    // from the last check, unless the echo has scrolled the screen since.
    int from = static_cast<int>(
        std::mismatch(now.begin(), now.end(), line_before_.begin(), line_before_.end()).first -
        now.begin());
    longest_ = std::max(longest_, static_cast<int>(now.size()));
    // The cursor's cell counts as reached too: at the end of a line that fills
    // its row it is the first cell of the next row.
    if (Reach(std::max(longest_, editor_.position() + 1))) from = 0;
    CheckScreen(from);
    return step;
  }

 private:
  // The echo has now reached `reach` cells. Once that scrolls the screen, the
  // other text and the cells written so far move up with it, and the line's
  // cells have to be written again (true).
  bool Reach(int reach) {
    if (reach <= reach_) return false;
    reach_ = reach;
    const int scrolls = run_.scrolls_before[static_cast<std::size_t>(reach - 1)];
    if (scrolls == scrolls_) return false;
    scrolls_ = scrolls;
    expected_ = before_;
    for (int i = 0; i < scrolls_; ++i) Scroll(expected_, attribute_);
    return true;
  }

  Place PlaceNow(int i) const {
    const Place written = run_.cells[static_cast<std::size_t>(i)];
    return {RowNow(written.row, run_.scrolls_before[static_cast<std::size_t>(i)], scrolls_),
            written.column};
  }

  void CheckTyped(std::uint8_t code, const std::string& line, int position, bool insert,
                  int bells_before, int bells) const {
    const std::string& now = editor_.line();
    const bool overwrite = !insert && position < static_cast<int>(line.size());
    if (!overwrite && line.size() == kMaxInputLine) {
      FUZZ_CHECK(now == line && bells == bells_before + 1, "the 256th character was not refused");
      return;
    }
    FUZZ_CHECK(now.size() == line.size() + (overwrite ? 0 : 1), "typing gave %zu characters",
               now.size());
    FUZZ_CHECK(editor_.position() == position + 1 && now[position] == static_cast<char>(code),
               "typed character not at the edit position");
  }

  void CheckScreen(int from) {
    const std::string& line = editor_.line();
    for (int i = from; i < longest_; ++i) {
      const Place place = PlaceNow(i);
      const auto code = static_cast<std::uint8_t>(
          i < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(i)] : ' ');
      At(expected_, place.row, place.column) = {code, attribute_};
    }
    if (!Same(console_.cells(), expected_)) ReportCells(expected_);
    CheckCursor();
  }

  void ReportCells(const Screen& expected) const {
    const std::string& line = editor_.line();
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& got = console_.CellAt(row, column);
        const Cell& want = At(expected, row, column);
        FUZZ_CHECK(got == want, "cell %d,%d holds %d/%d, expected %d/%d (line of %zu from %d,%d)",
                   row, column, got.code, got.attribute, want.code, want.attribute, line.size(),
                   start_.row, start_.column);
      }
    }
  }

  void CheckCursor() const {
    const std::string& line = editor_.line();
    const int position = editor_.position();
    const Place cursor{console_.cursor_row(), console_.cursor_column()};
    const Place want = PlaceNow(position);
    FUZZ_CHECK(cursor.row == want.row && cursor.column == want.column,
               "cursor at %d,%d, expected %d,%d (position %d of %zu from %d,%d)", cursor.row,
               cursor.column, want.row, want.column, position, line.size(), start_.row,
               start_.column);
  }

  void CheckLineEnd(Screen cells, Place cursor) const {
    int scrolls = 0;
    LineEnd(cursor, scrolls);
    if (scrolls > 0) Scroll(cells, attribute_);
    FUZZ_CHECK(console_.cursor_row() == cursor.row && console_.cursor_column() == cursor.column,
               "Enter left the cursor at %d,%d, expected %d,%d", console_.cursor_row(),
               console_.cursor_column(), cursor.row, cursor.column);
    FUZZ_CHECK(Same(console_.cells(), cells), "Enter changed the screen beyond its line end");
  }

  Console& console_;
  LineEditor editor_;
  const Place start_;
  const Screen before_;
  const std::uint8_t attribute_;
  const Run run_;    // where the writing rules put the longest line there can be, and its cursor
  int longest_ = 0;  // the longest the line has been: how far the echo wrote
  int reach_ = 0;    // cells the echo has reached, the cursor's included
  int scrolls_ = 0;  // the scrolls that reach needed
  Screen expected_;  // what the screen should hold
  std::string line_before_;  // the line before the key being checked; kept to reuse its storage
};

constexpr std::uint8_t kScanCodes[] = {
    scan::kCtrlBreak, scan::kF1,           scan::kF10,      scan::kHome,     scan::kUp,
    scan::kPageUp,    scan::kLeft,         scan::kRight,    scan::kEnd,      scan::kDown,
    scan::kPageDown,  scan::kIns,          scan::kDel,      scan::kCtrlLeft, scan::kCtrlRight,
    scan::kCtrlEnd,   scan::kCtrlPageDown, scan::kCtrlHome, scan::kF11,      scan::kF12,
};

Key NextKey(FuzzedDataProvider& input) {
  const auto kind = input.ConsumeIntegral<std::uint8_t>();
  if (kind < 96) return Key::Char(input.ConsumeIntegralInRange<std::uint8_t>(32, 126));
  if (kind < 160) return Key::Char(input.ConsumeIntegralInRange<std::uint8_t>(0, 31));
  if (kind < 176) return Key::Char(input.ConsumeIntegral<std::uint8_t>());
  if (kind < 240) return Key::Extended(input.PickValueInArray(kScanCodes));
  return Key::Extended(input.ConsumeIntegral<std::uint8_t>());
}

// Rows of other text in assorted colours, so a stray write or a wrong scroll shows.
void PaintScreen(Console& console) {
  for (int row = 1; row <= kRows; ++row) {
    std::string text;
    for (int column = 1; column <= kColumns; ++column)
      text.push_back(static_cast<char>('A' + (row * 7 + column) % 58));
    console.SetColours(static_cast<std::int16_t>(row % 16), static_cast<std::int16_t>(row % 8));
    console.MoveCursor(static_cast<std::int16_t>(row), 1);
    console.WriteText(text);
  }
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  FuzzedDataProvider input(data, size);
  // Painting the screen costs more than most runs, so it is done once and copied.
  static QuietDevice device;
  static const Console kPainted = [] {
    Console console(device);
    PaintScreen(console);
    return console;
  }();
  device.bells = 0;
  Console console(kPainted);
  console.SetColours(input.ConsumeIntegralInRange<std::int16_t>(0, 31),
                     input.ConsumeIntegralInRange<std::int16_t>(0, 15));
  const auto row = input.ConsumeIntegralInRange<std::int16_t>(1, kRows);
  const auto column = input.ConsumeIntegralInRange<std::int16_t>(1, kColumns + 1);
  if (column <= kColumns) {
    console.MoveCursor(row, column);
  } else {  // the pending-wrap state, after a write into column 80
    console.MoveCursor(row, kColumns);
    console.WriteText("*");
  }

  std::optional<Call> call(std::in_place, console);
  // A thousand keys fill the line several times over; longer runs only repeat.
  for (int keys = 0; keys < 1000 && input.remaining_bytes() > 0; ++keys) {
    if (call->Feed(NextKey(input), device) != LineEditor::Step::kContinue) call.emplace(console);
  }
  return 0;
}
