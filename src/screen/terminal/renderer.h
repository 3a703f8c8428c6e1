#pragma once
// Brings a terminal from what it shows to what the console holds. It keeps a
// front buffer (the terminal's cells as last sent) and, per refresh, sends only
// the cells that differ, moving the cursor only across gaps by the shortest
// means the terminal offers and changing colours only when they change.
// Pure: it produces bytes, the caller writes them.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "screen/console.h"
#include "screen/console_device.h"
#include "screen/terminal/glyph_set.h"
#include "screen/terminal/terminal_capabilities.h"

namespace setupcnv {

struct CursorState {
  int row = 1;  // the console's position; column 81 (a pending wrap) shows in column 80
  int column = 1;
  bool visible = false;
  CursorShape shape = CursorShape::kUnderline;
};

using Cells = std::array<Cell, kRows * kColumns>;

class Renderer {
 public:
  Renderer(TerminalCapabilities capabilities, GlyphSet glyphs);

  // A terminal smaller than the console shows its top-left part; a larger one
  // shows the console at its top-left and the rest blank. A new size redraws all.
  void SetTerminalSize(int rows, int columns);
  // The terminal's contents are no longer known (after a stop or a resize):
  // the next refresh clears it and draws every cell.
  void Invalidate();

  // The bytes of one refresh: the changed cells, then the cursor, then the
  // bell when `bell`. Empty when the terminal already shows all of it.
  std::string Render(const Cells& cells, const CursorState& cursor, bool bell);

 private:
  struct Pen {
    int fg = -1;  // terminal colours; -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  enum class LineDrawing { kUnknown, kOff, kOn };
  struct TerminalCell {  // both counted from 0
    int row;
    int column;
  };

  Pen PenFor(std::uint8_t attribute) const;
  void ResetPen(std::string& out);
  void SetPen(std::string& out, std::uint8_t attribute);
  bool SendsAsIs(const Glyph& glyph) const;
  void SendGlyph(std::string& out, std::uint8_t code);
  void MoveTo(std::string& out, int row, int column, const Cells& cells);
  std::string Horizontal(TerminalCell from, int to, const Cells& cells) const;
  void ShowCursor(std::string& out, const CursorState& cursor, const Cells& cells);

  TerminalCapabilities caps_;
  GlyphSet glyphs_;
  int rows_ = kRows;
  int columns_ = kColumns;
  bool redraw_ = true;
  Cells front_{};
  std::bitset<kRows * kColumns> known_;  // front_ holds what the terminal shows
  int at_row_ = -1;                      // the terminal's cursor, 0-based; -1 unknown
  int at_column_ = -1;
  std::optional<Pen> pen_;
  std::optional<std::uint8_t> pen_attribute_;  // the cell attribute pen_ was set for
  LineDrawing line_drawing_ = LineDrawing::kUnknown;
  std::optional<bool> cursor_shown_;
  std::optional<CursorShape> cursor_shape_;
};

}  // namespace setupcnv
