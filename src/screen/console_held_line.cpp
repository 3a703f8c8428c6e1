// A status line that a long loop rewrites in place for every step, far more
// often than any screen shows it: WriteLineAt keeps the newest one as bytes
// and puts it into the cells only once something looks.

#include <algorithm>
#include <cstring>

#include "screen/console.h"

namespace setupcnv {
namespace {

// Whether a byte of `word` is below 32. Subtracting 32 from every byte sets
// the top bit of each byte below 32 (whose own top bit is clear); a byte that
// borrows from the one above only does so once a lower byte is below 32, so
// the answer is exact.
constexpr bool WordHasControlCode(std::uint64_t word) {
  return ((word - 0x2020202020202020) & ~word & 0x8080808080808080) != 0;
}

}  // namespace

// Tested a byte at a time, this would be most of what holding a line costs:
// it goes eight bytes at a time, the last eight overlapping the ones before.
bool Console::AllGlyphs(std::string_view text) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if (text.size() < kWord)
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<std::uint8_t>(c) < 32; });
  std::uint64_t word = 0;
  for (std::size_t at = 0; at + kWord < text.size(); at += kWord) {
    std::memcpy(&word, text.data() + at, kWord);
    if (WordHasControlCode(word)) return false;
  }
  std::memcpy(&word, text.data() + text.size() - kWord, kWord);
  return !WordHasControlCode(word);
}

void Console::WriteLineAt(CellPosition at, std::int16_t foreground, std::int16_t background,
                          std::initializer_list<std::string_view> pieces) {
  if (Hold(at, foreground, background, pieces)) {
    ReportChanges();
    return;
  }
  SetColours(foreground, background);
  MoveCursor(at.row, at.column);
  WriteLine(pieces);
}

// Only what needs neither a control code, a wrap nor a scroll is held, so
// that putting it in is a copy of its glyphs and a cursor on the next row.
// What may be refused is never held: the refusal comes from the calls above.
bool Console::Hold(CellPosition at, int foreground, int background,
                   std::initializer_list<std::string_view> pieces) {
  const bool placed =
      at.row >= 1 && at.row < kTextAreaRows && at.column >= 1 && at.column <= kColumns;
  const bool coloured = foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
  if (!placed || !coloured) return false;
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  if (length > static_cast<std::size_t>(kColumns + 1 - at.column)) return false;

  for (const std::string_view piece : pieces)
    if (!AllGlyphs(piece)) return false;

  const bool over_held = held_.held && held_.at.row == at.row && held_.at.column == at.column &&
                         held_.foreground == foreground && held_.background == background;
  if (!over_held) {
    Settle();
    held_ = HeldLine{.held = true, .at = at, .foreground = foreground, .background = background};
  }
  // A loop rather than memcpy: the pieces are a few bytes each, and a call
  // for each costs more than the copy.
  char* out = held_.text.data();
  for (const std::string_view piece : pieces) {
    for (const char c : piece) *out++ = c;
  }
  held_.length = std::max(held_.length, length);
  return true;
}

void Console::PutHeldLine() const {
  held_.held = false;
  const std::uint8_t colours = MakeCellAttribute(held_.foreground, held_.background);
  Cell* cell = &cells_[Index(held_.at.row, held_.at.column)];
  for (std::size_t i = 0; i < held_.length; ++i)
    *cell++ = Cell{static_cast<std::uint8_t>(held_.text[i]), colours};
  foreground_ = held_.foreground;
  background_ = held_.background;
  // The line end from a row above the last of the text area: no scroll.
  row_ = held_.at.row + 1;
  column_ = 1;
}

}  // namespace setupcnv
