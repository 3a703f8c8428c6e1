#pragma once
// The text console: 25 rows of 80 cells, the cursor and the current colours,
// the writing rules, the line editor and the key poll. A pure model: all
// display and keyboard traffic goes through the ConsoleDevice it is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/console_device.h"

namespace setupcnv {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kTextAreaRows = 24;  // rows 1-24 scroll; row 25 never does

// The 16 colours of the PC text palette. A foreground of 16-31 is the colour
// 16 below it, blinking.
namespace colour {
inline constexpr std::int16_t kBlack = 0;
inline constexpr std::int16_t kBlue = 1;
inline constexpr std::int16_t kGreen = 2;
inline constexpr std::int16_t kCyan = 3;
inline constexpr std::int16_t kRed = 4;
inline constexpr std::int16_t kMagenta = 5;
inline constexpr std::int16_t kBrown = 6;
inline constexpr std::int16_t kLightGrey = 7;
inline constexpr std::int16_t kDarkGrey = 8;
inline constexpr std::int16_t kLightBlue = 9;
inline constexpr std::int16_t kLightGreen = 10;
inline constexpr std::int16_t kLightCyan = 11;
inline constexpr std::int16_t kLightRed = 12;
inline constexpr std::int16_t kLightMagenta = 13;
inline constexpr std::int16_t kYellow = 14;
inline constexpr std::int16_t kWhite = 15;
}  // namespace colour

// A cell of the screen by its row and column, both counted from 1.
struct CellPosition {
  int row;
  int column;
};

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attribute = 7;  // MakeCellAttribute's byte: bits 0-3 fg, 4-6 bg, 7 blink
  friend constexpr bool operator==(Cell, Cell) = default;
};

// Thrown by InputLine on Ctrl+C or Ctrl+Break; the run's top level takes the
// break end. It is not a run-time error.
struct BreakRequest {};

// The attribute byte a cell keeps, for a foreground 0-31 (16 up blink) and a
// background 0-15 (kept modulo 8).
constexpr std::uint8_t MakeCellAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>((background & 7) * 16 + (foreground & 15) +
                                   (foreground >= 16 ? 128 : 0));
}

class Console {
 public:
  using Arg = std::optional<std::int16_t>;

  explicit Console(ConsoleDevice& device);

  // What the run draws and reads with. A refused call raises
  // error::kIllegalFunctionCall or error::kOutOfStringSpace and changes nothing.
  void ClearScreen();
  void SetColours(Arg foreground, Arg background = std::nullopt);
  void MoveCursor(Arg row, Arg column = std::nullopt, Arg visible = std::nullopt);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  // WriteText of each piece, then the line end, told to the device once: a
  // line made of pieces is never shown half rewritten.
  void WriteLine(std::initializer_list<std::string_view> pieces);
  // SetColours(foreground, background), MoveCursor(at.row, at.column) and
  // WriteLine(pieces), with the same effect and the same refusals. A line of
  // glyphs that fits its row above the last of the text area is held back
  // until the console is next looked at or changed (see Settle), and told to
  // the device once: a line rewritten in place many times between two
  // refreshes costs a copy of its bytes each time.
  void WriteLineAt(CellPosition at, std::int16_t foreground, std::int16_t background,
                   std::initializer_list<std::string_view> pieces);
  void WriteInt(std::int16_t value);
  std::string RepeatChar(std::int16_t count, std::int16_t code);
  std::string CharText(std::int16_t code);
  int ReadCellChar(std::int16_t row, std::int16_t column) const;
  std::string InputLine();
  std::string PollKey();

  // Teletype output for end-of-process reports written to standard output when
  // that is the terminal: characters land at the cursor and keep the colours
  // the cells already have; CR returns to column 1, LF moves down a row
  // (scrolling the text area at its bottom).
  void WriteKeepingColours(std::string_view text);

  // Puts `cells` back on row `at.row` from column `at.column` on, as they
  // were read with CellAt: the cursor and the colours stay as they are.
  void PutCells(CellPosition at, std::span<const Cell> cells);

  // Blocks until a key is queued (see ConsoleDevice::AwaitKey).
  void AwaitKey();

  // State, for the display and for tests.
  const Cell& CellAt(int row, int column) const {
    Settle();
    return cells_[Index(row, column)];
  }
  const std::array<Cell, kRows * kColumns>& cells() const {
    Settle();
    return cells_;
  }
  int cursor_row() const {
    Settle();
    return row_;
  }
  int cursor_column() const {  // 81 while a wrap is pending
    Settle();
    return column_;
  }
  int foreground() const {
    Settle();
    return foreground_;
  }
  int background() const {
    Settle();
    return background_;
  }
  bool cursor_visible() const { return cursor_visible_; }  // a held line leaves it
  std::uint8_t attribute() const {
    Settle();
    return MakeCellAttribute(foreground_, background_);
  }
  // Whether the cells are ever shown: without a display they are only kept.
  bool has_display() const { return device_.has_display(); }

  // The line editor's way into the console. Its echo follows the writing rules
  // but rewrites the line from any position and must follow its rows up the
  // screen as the text area scrolls, which the operations above cannot do.
  // None of these checks its arguments or tells the device; ReportChanges does
  // that once the echo of a key is complete. Only the line editor makes one.
  class Echo {
   public:
    const Console& console() const { return console_; }
    // Puts the cursor on a cell; column 81 is the pending-wrap state.
    void PutCursor(CellPosition at);
    // Stores `code` in the current colours, whatever its code: the echo shows
    // control characters as glyphs. The cursor does not move.
    void StoreCell(CellPosition at, std::uint8_t code);
    // The line-end procedure, from the cursor's row.
    void LineEnd() { console_.LineEnd(); }
    // Text area scrolls so far; each moved rows 2-24 up by one.
    unsigned scroll_count() const { return console_.scrolls_; }
    void ReportChanges() { console_.ReportChanges(); }
    void Bell() { console_.device_.Bell(); }

   private:
    friend class LineEditor;
    explicit Echo(Console& console) : console_(console) {}
    Console& console_;
  };

 private:
  // The line WriteLineAt holds back: where it goes, its colours and its
  // glyphs. A later line of the same place and colours overwrites the front
  // of the text and keeps the tail a longer one left, as it would on the
  // screen.
  struct HeldLine {
    bool held = false;
    CellPosition at{};
    int foreground = 0;
    int background = 0;
    std::size_t length = 0;
    std::array<char, kColumns> text{};
  };

  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  // No control code among the bytes: each is stored as it is.
  static bool AllGlyphs(std::string_view text);
  // Puts a held line into the cells, the cursor and the colours, exactly as
  // WriteLineAt would have at once. Called first by everything that reads or
  // changes them; it tells the device nothing, so a device that reads the
  // cells while it refreshes never starts another refresh.
  void Settle() const {
    if (held_.held) PutHeldLine();
  }
  void PutHeldLine() const;
  bool Hold(CellPosition at, int foreground, int background,
            std::initializer_list<std::string_view> pieces);
  void LineEnd();  // from the cursor's row
  void ReportChanges();
  void Write(std::string_view text);  // WriteText without the change notice
  void WriteChar(std::uint8_t code);
  bool RunControl(std::uint8_t code);
  void WriteGlyph(std::uint8_t code);
  void StoreChar(std::uint8_t code);
  void ScrollTextArea();
  void Clear();

  ConsoleDevice& device_;
  // Mutable for Settle: a const look puts the held line in, and since every
  // look does so first, no caller can tell it from a line put in at once.
  mutable HeldLine held_;
  mutable std::array<Cell, kRows * kColumns> cells_{};
  mutable int row_ = 1;
  mutable int column_ = 1;
  mutable int foreground_ = 7;
  mutable int background_ = 0;
  bool cursor_visible_ = false;
  unsigned scrolls_ = 0;  // text area scrolls so far
};

}  // namespace setupcnv
