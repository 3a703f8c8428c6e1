#include "screen/line_editor.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace setupcnv {
namespace {

bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// NOLINTNEXTLINE(readability-function-size): a table
LineEditor::Binding LineEditor::BindingFor(Key key) {
  using enum Edit;
  // Character keys 0-31; every other character key is typed.
  static constexpr std::array<Binding, 32> kControlKeys{{
      {kBell, false},          // 0  Ctrl+2
      {kType, false},          // 1
      {kWordLeft, true},       // 2  Ctrl+B
      {kBreak, false},         // 3  Ctrl+C
      {kType, false},          // 4
      {kDeleteToEnd, true},    // 5  Ctrl+E
      {kWordRight, true},      // 6  Ctrl+F
      {kBell, false},          // 7  Ctrl+G
      {kBackspace, false},     // 8  Backspace, Ctrl+H
      {kTab, false},           // 9  Tab, Ctrl+I
      {kNothing, true},        // 10 Ctrl+J
      {kHome, true},           // 11 Ctrl+K
      {kBell, false},          // 12 Ctrl+L
      {kEnter, true},          // 13 Enter, Ctrl+M
      {kEnd, true},            // 14 Ctrl+N
      {kType, false},          // 15
      {kType, false},          // 16
      {kType, false},          // 17
      {kToggleInsert, false},  // 18 Ctrl+R
      {kType, false},          // 19
      {kNothing, false},       // 20 Ctrl+T: no function-key legend to switch
      {kErase, true},          // 21 Ctrl+U
      {kType, false},          // 22
      {kType, false},          // 23
      {kType, false},          // 24
      {kType, false},          // 25
      {kType, false},          // 26
      {kErase, true},          // 27 Esc
      {kRight, true},          // 28 Ctrl+backslash
      {kLeft, true},           // 29 Ctrl+right bracket
      {kBell, false},          // 30
      {kBell, false},          // 31
  }};
  // Extended keys by scan code; any other one rings the bell.
  static constexpr std::array<std::pair<std::uint8_t, Binding>, 24> kExtendedKeys{{
      {scan::kCtrlBreak, {kBreak, false}},
      {scan::kF1, {kNothing, false}},
      {scan::kF2, {kNothing, false}},
      {scan::kF3, {kNothing, false}},
      {scan::kF4, {kNothing, false}},
      {scan::kF5, {kNothing, false}},
      {scan::kF6, {kNothing, false}},
      {scan::kF7, {kNothing, false}},
      {scan::kF8, {kNothing, false}},
      {scan::kF9, {kNothing, false}},
      {scan::kF10, {kNothing, false}},
      {scan::kF11, {kNothing, false}},
      {scan::kF12, {kNothing, false}},
      {scan::kHome, {kHome, true}},
      {scan::kLeft, {kLeft, true}},
      {scan::kRight, {kRight, true}},
      {scan::kEnd, {kEnd, true}},
      {scan::kIns, {kToggleInsert, false}},
      {scan::kDel, {kDelete, false}},
      {scan::kCtrlLeft, {kWordLeft, true}},
      {scan::kCtrlRight, {kWordRight, true}},
      {scan::kCtrlEnd, {kDeleteToEnd, true}},
      {scan::kUp, {kBell, false}},
      {scan::kDown, {kBell, false}},
  }};

  if (!key.extended) return key.code < kControlKeys.size() ? kControlKeys[key.code] : Binding{};
  for (const auto& [code, binding] : kExtendedKeys)
    if (code == key.code) return binding;
  return {kBell, false};
}

LineEditor::LineEditor(Console& console)
    : echo_(console),
      start_column_(console.cursor_column()),
      segment_rows_{console.cursor_row()},
      scrolls_seen_(echo_.scroll_count()) {}

LineEditor::Step LineEditor::Feed(Key key) {
  const Binding binding = BindingFor(key);
  if (binding.edit == Edit::kBreak) return Step::kBreak;
  if (binding.edit == Edit::kEnter) {
    echo_.LineEnd();
    echo_.ReportChanges();
    return Step::kDone;
  }
  const std::string before = line_;
  Apply(binding.edit, key.code);
  if (binding.ends_insert) insert_mode_ = false;
  Echo(before);
  return Step::kContinue;
}

// NOLINTNEXTLINE(readability-function-size): a table
void LineEditor::Apply(Edit edit, std::uint8_t code) {
  const int end = static_cast<int>(line_.size());
  switch (edit) {
    case Edit::kType:
      Type(code);
      break;
    case Edit::kBell:
      echo_.Bell();
      break;
    case Edit::kWordLeft:
      while (position_ > 0 && !IsWordChar(line_[position_ - 1])) --position_;
      while (position_ > 0 && IsWordChar(line_[position_ - 1])) --position_;
      break;
    case Edit::kWordRight:
      while (position_ < end && IsWordChar(line_[position_])) ++position_;
      while (position_ < end && !IsWordChar(line_[position_])) ++position_;
      break;
    case Edit::kHome:
      position_ = 0;
      break;
    case Edit::kEnd:
      position_ = end;
      break;
    case Edit::kLeft:
      if (position_ > 0) --position_;
      break;
    case Edit::kRight:
      if (position_ < end) {
        ++position_;
      } else {
        Type(' ');
      }
      break;
    case Edit::kDeleteToEnd:
      line_.resize(position_);
      break;
    case Edit::kErase:
      line_.clear();
      position_ = 0;
      break;
    case Edit::kBackspace:
      if (position_ > 0) {
        line_.erase(--position_, 1);
      } else if (end > 0) {
        line_.erase(0, 1);
      }
      break;
    case Edit::kDelete:
      if (position_ < end) line_.erase(position_, 1);
      break;
    case Edit::kTab:
      for (int spaces = 8 - position_ % 8; spaces > 0; --spaces) Type(' ');
      break;
    case Edit::kToggleInsert:
      insert_mode_ = !insert_mode_;
      break;
    case Edit::kNothing:
    case Edit::kBreak:
    case Edit::kEnter:
      break;
  }
}

void LineEditor::Type(std::uint8_t code) {
  const char c = static_cast<char>(code);
  if (!insert_mode_ && position_ < static_cast<int>(line_.size())) {
    line_[position_++] = c;
  } else if (line_.size() < kMaxInputLine) {
    line_.insert(line_.begin() + position_++, c);
  } else {
    echo_.Bell();
  }
}

// Rewrites the echo from the first position where the line changed and blanks
// what a shorter line left behind.
void LineEditor::Echo(const std::string& before) {
  const auto changed = static_cast<int>(
      std::mismatch(line_.begin(), line_.end(), before.begin(), before.end()).first -
      line_.begin());
  const int length = static_cast<int>(line_.size());
  const int old_length = static_cast<int>(before.size());
  auto put = [this](int index, std::uint8_t code) { echo_.StoreCell(CellOf(index), code); };
  for (int i = changed; i < length; ++i) put(i, static_cast<std::uint8_t>(line_[i]));
  for (int i = std::max(changed, length); i < old_length; ++i) put(i, ' ');
  // The cursor goes on the cell of the edit position, even when that is the
  // first cell of a row the line has not reached yet.
  echo_.PutCursor(CellOf(position_));
  echo_.ReportChanges();
}

// The cell of line position `index`. The echo reaches its cells in order, so
// one not reached yet is at most the first cell of the next row.
CellPosition LineEditor::CellOf(int index) {
  const int offset = start_column_ - 1 + index;
  const auto segment = static_cast<std::size_t>(offset / kColumns);
  if (segment == segment_rows_.size()) ReachNextRow();
  assert(segment < segment_rows_.size());
  return {segment_rows_[segment], offset % kColumns + 1};
}

// The echo goes on past column 80 as the writing rules go on: by the line end
// from its last row, which on rows 24 and 25 scrolls the text area and so moves
// every row of the echo above it. Row 25 itself never moves.
void LineEditor::ReachNextRow() {
  echo_.PutCursor({segment_rows_.back(), kColumns + 1});
  echo_.LineEnd();
  const unsigned scrolls = echo_.scroll_count() - scrolls_seen_;
  scrolls_seen_ = echo_.scroll_count();
  for (int& row : segment_rows_)
    if (row <= kTextAreaRows) row -= static_cast<int>(scrolls);
  segment_rows_.push_back(echo_.console().cursor_row());
}

}  // namespace setupcnv
