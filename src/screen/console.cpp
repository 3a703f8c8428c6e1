/*
 * Models a text screen as an array of cells with a cursor and current colours. An operation that
 * changes it first settles any held line, then edits the state and, where cells or cursor may have
 * changed, tells the device, which so sees a finished change. Text passes through Write, which
 * keeps a piece on one row where it can, copies plain glyphs in bulk and sends the rest through
 * WriteChar, where control codes act on the same cursor. Keys come from the device and feed a line
 * editor.
 */
#include "screen/console.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "errors/run_error.h"
#include "screen/line_editor.h"

namespace setupcnv {
namespace {

// Column 81 means the row is full but the line end is put off until more text comes, so 80 glyphs
// from column 1 do not move the cursor down by themselves.
constexpr int kPendingWrap = kColumns + 1;

bool InRange(Console::Arg value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

}  // namespace

Console::Console(ConsoleDevice& device) : device_(device) {}

void Console::ClearScreen() {
  Settle();
  Clear();
  ReportChanges();
}

void Console::SetColours(Arg foreground, Arg background) {
  Settle();
  // The checks come before the first assignment, so a refused call leaves both colours as they
  // were.
  if ((!foreground && !background) || !InRange(foreground, 0, 31) || !InRange(background, 0, 15))
    RaiseError(error::kIllegalFunctionCall);
  foreground_ = foreground.value_or(foreground_);
  background_ = background.value_or(background_);
}

void Console::MoveCursor(Arg row, Arg column, Arg visible) {
  Settle();
  if (!InRange(row, 1, kRows) || !InRange(column, 1, kColumns) || !InRange(visible, 0, 1))
    RaiseError(error::kIllegalFunctionCall);
  // With `visible` alone the position stays, a pending wrap included.
  if (row || column) {
    row_ = row.value_or(row_);
    // A kept column in the pending-wrap state is the cell the cursor shows in.
    column_ = column.value_or(std::min(column_, kColumns));
  }
  if (visible) cursor_visible_ = *visible == 1;
  ReportChanges();
}

void Console::WriteText(std::string_view text) {
  Settle();
  Write(text);
  ReportChanges();
}

void Console::WriteLine(std::string_view text) {
  Settle();
  Write(text);
  LineEnd();
  ReportChanges();
}

void Console::WriteLine(std::initializer_list<std::string_view> pieces) {
  Settle();
  for (const std::string_view piece : pieces) Write(piece);
  LineEnd();
  ReportChanges();
}

void Console::WriteInt(std::int16_t value) {
  // Widened to int so that -32768 can be negated. 42 becomes " 42 " and -5 becomes "-5 ".
  const int number = value;
  std::string text = number < 0 ? "-" : " ";
  text += std::to_string(number < 0 ? -number : number);
  text += ' ';
  WriteText(text);
}

std::string Console::RepeatChar(std::int16_t count, std::int16_t code) {
  if (count < 0) RaiseError(error::kIllegalFunctionCall);
  try {
    // Just the low byte counts: 321 gives character 65, whereas CharText refuses codes above 255.
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF));
  } catch (const std::bad_alloc&) {
    RaiseError(error::kOutOfStringSpace);
  }
}

std::string Console::CharText(std::int16_t code) {
  if (code < 0 || code > 255) RaiseError(error::kIllegalFunctionCall);
  return std::string(1, static_cast<char>(code));
}

int Console::ReadCellChar(std::int16_t row, std::int16_t column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    RaiseError(error::kIllegalFunctionCall);
  const int code = CellAt(row, column).code;
  return code == 0 ? 32 : code;
}

std::string Console::InputLine() {
  Settle();
  LineEditor editor(*this);
  for (;;) {
    switch (editor.Feed(device_.WaitKey(*this, editor.cursor_shape()))) {
      case LineEditor::Step::kContinue:
        break;
      case LineEditor::Step::kDone:
        return editor.line();
      case LineEditor::Step::kBreak:
        device_.DiscardKeys();
        throw BreakRequest{};
    }
  }
}

std::string Console::PollKey() {
  const std::optional<Key> key = device_.TakeKey(*this);
  return key ? key->Text() : std::string();
}

void Console::WriteKeepingColours(std::string_view text) {
  Settle();
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\r') {
      column_ = 1;
    } else if (code == '\n') {
      // LineEnd sets column 1, but here a line feed keeps its column.
      const int column = column_;
      LineEnd();
      column_ = column;
    } else if (code == 7) {
      device_.Bell();
    } else {
      if (column_ == kPendingWrap) LineEnd();
      cells_[Index(row_, column_)].code = code;
      ++column_;
    }
  }
  ReportChanges();
}

void Console::PutCells(CellPosition at, std::span<const Cell> cells) {
  Settle();
  // From column 78 there is room for 3 cells; the excess is dropped, not wrapped.
  const int room = kColumns - at.column + 1;
  if (at.row < 1 || at.row > kRows || at.column < 1 || room <= 0) return;
  for (std::size_t i = 0; i < cells.size() && static_cast<int>(i) < room; ++i)
    cells_[Index(at.row, at.column + static_cast<int>(i))] = cells[i];
  ReportChanges();
}

void Console::AwaitKey() { device_.AwaitKey(*this); }

void Console::Write(std::string_view text) {
  // At column 75 six cells are free, so a 7-character text moves whole to the next row. At column
  // 1 a long text stays and wraps glyph by glyph.
  const auto free = static_cast<std::size_t>(kPendingWrap - column_);
  if (text.size() > free && column_ != 1) LineEnd();
  // Glyphs alone that fit the rest of the row, as the progress line's pieces
  // do a million times a run, go into the cells in one pass.
  if (text.size() <= static_cast<std::size_t>(kPendingWrap - column_) && AllGlyphs(text)) {
    const std::uint8_t colours = attribute();
    Cell* cell = &cells_[Index(row_, column_)];
    for (const char c : text) *cell++ = Cell{static_cast<std::uint8_t>(c), colours};
    column_ += static_cast<int>(text.size());
    return;
  }
  for (const char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::WriteChar(std::uint8_t code) {
  // Codes below 32 with no action fall through and are stored as glyphs.
  if (code < 32 && RunControl(code)) return;
  WriteGlyph(code);
}

// Carries out the control code's action; false when the code is a glyph.
bool Console::RunControl(std::uint8_t code) {
  using Action = void (*)(Console&);
  static constexpr Action kGlyph = nullptr;
  static constexpr std::array<Action, 32> kActions = [] {
    std::array<Action, 32> actions{};
    actions.fill(kGlyph);
    actions[7] = [](Console& c) { c.device_.Bell(); };
    // Writes at least one blank, then stops at the next column of the form 8n + 1: from column 3
    // six blanks lead to column 9.
    actions[9] = [](Console& c) {
      do c.WriteGlyph(' ');
      while ((c.column_ - 1) % 8 != 0);
    };
    actions[10] = [](Console& c) { c.LineEnd(); };
    actions[11] = [](Console& c) { c.row_ = c.column_ = 1; };
    actions[12] = [](Console& c) { c.Clear(); };
    actions[13] = [](Console& c) { c.LineEnd(); };
    // From column 80 this goes to the start of the next row, but in row 24 it stops instead of
    // scrolling.
    actions[28] = [](Console& c) {
      if (c.column_ < kColumns) {
        ++c.column_;
      } else if (c.row_ < kTextAreaRows) {
        ++c.row_;
        c.column_ = 1;
      }
    };
    actions[29] = [](Console& c) {
      if (c.column_ > 1) {
        --c.column_;
      } else if (c.row_ >= 2 && c.row_ <= kTextAreaRows) {
        --c.row_;
        c.column_ = kColumns;
      }
    };
    actions[30] = [](Console& c) {
      if (c.row_ >= 2 && c.row_ <= kTextAreaRows) --c.row_;
    };
    actions[31] = [](Console& c) {
      if (c.row_ < kTextAreaRows) ++c.row_;
    };
    return actions;
  }();
  const Action action = kActions[code];
  if (action == kGlyph) return false;
  action(*this);
  return true;
}

void Console::WriteGlyph(std::uint8_t code) {
  if (column_ == kPendingWrap) LineEnd();
  StoreChar(code);
}

void Console::StoreChar(std::uint8_t code) {
  cells_[Index(row_, column_)] = Cell{code, attribute()};
  ++column_;
}

// From row 24 or 25 the text area scrolls and the cursor ends in row 24; the cells of row 25 are
// left unchanged.
void Console::LineEnd() {
  column_ = 1;
  if (row_ < kTextAreaRows) {
    ++row_;
  } else {
    row_ = kTextAreaRows;
    ScrollTextArea();
  }
}

void Console::ScrollTextArea() {
  const auto first = cells_.begin();
  const auto bottom = first + Index(kTextAreaRows, 1);
  // Rows 2-24 move up over rows 1-23. The ranges overlap, which a forward copy allows because the
  // target starts before the source.
  std::copy(first + kColumns, bottom + kColumns, first);
  std::fill(bottom, bottom + kColumns, Cell{32, attribute()});
  ++scrolls_;
}

void Console::Clear() {
  cells_.fill(Cell{32, attribute()});
  row_ = column_ = 1;
}

void Console::Echo::PutCursor(CellPosition at) {
  assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= kPendingWrap);
  console_.row_ = at.row;
  console_.column_ = at.column;
}

// Index does not check the column: 81, which PutCursor takes, would here address the first cell of
// the next row.
void Console::Echo::StoreCell(CellPosition at, std::uint8_t code) {
  console_.cells_[Index(at.row, at.column)] = Cell{code, console_.attribute()};
}

void Console::ReportChanges() { device_.ScreenChanged(*this); }

}  // namespace setupcnv
