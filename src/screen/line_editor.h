#pragma once
// The editor behind Console::InputLine, fed one key at a time so that tests and
// fuzzers can drive it without a keyboard. It echoes the line through the
// console's writing rules from the cell where the cursor stood when it began.

#include <cstdint>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/key.h"

namespace setupcnv {

inline constexpr int kMaxInputLine = 255;

class LineEditor {
 public:
  enum class Step { kContinue, kDone, kBreak };

  explicit LineEditor(Console& console);

  // Applies one key. On kDone the line end has run and the line is final; on
  // kBreak the caller abandons the call.
  Step Feed(Key key);

  const std::string& line() const { return line_; }
  int position() const { return position_; }
  bool insert_mode() const { return insert_mode_; }
  CursorShape cursor_shape() const {
    return insert_mode_ ? CursorShape::kHalfBlock : CursorShape::kUnderline;
  }

 private:
  enum class Edit {
    kType,
    kNothing,
    kBell,
    kBreak,
    kEnter,
    kWordLeft,
    kWordRight,
    kHome,
    kEnd,
    kLeft,
    kRight,
    kDeleteToEnd,
    kErase,
    kBackspace,
    kDelete,
    kTab,
    kToggleInsert,
  };
  struct Binding {
    Edit edit = Edit::kType;
    bool ends_insert = false;  // insert mode is off afterwards
  };
  static Binding BindingFor(Key key);

  void Apply(Edit edit, std::uint8_t code);
  void Type(std::uint8_t code);
  void Echo(const std::string& before);
  CellPosition CellOf(int index);
  void ReachNextRow();

  Console::Echo echo_;
  const int start_column_;         // 1-81; 81 when the call began in the pending-wrap state
  std::vector<int> segment_rows_;  // the row of each 80-cell stretch the echo has reached
  unsigned scrolls_seen_;
  std::string line_;
  int position_ = 0;
  bool insert_mode_ = false;
};

}  // namespace setupcnv
