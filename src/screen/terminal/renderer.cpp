/*
 * Works out the bytes that take a terminal from what it last showed to a new frame of cells.
 * Render compares each cell with front_, its record of what was sent, and for a difference moves
 * the cursor, sets the pen and sends the glyph; the text cursor is placed last, because drawing
 * moves it. Position, pen and line-drawing state are a model of the terminal that is updated as
 * bytes are produced, so the returned strings have to reach it whole and in order. After anything
 * else has disturbed the screen, Invalidate makes the next Render start afresh.
 */
#include "screen/terminal/renderer.h"

#include <algorithm>
#include <utility>

namespace setupcnv {
namespace {

// PC colour order (blue before red) to ANSI's (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR: the PC's underline cursor, and the nearest to its half-height
// block that a terminal has, the full block. Both steady.
constexpr int kUnderlineStyle = 4;
constexpr int kBlockStyle = 2;

std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// On equal length the earlier candidate stays.
void KeepShorter(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

}  // namespace

Renderer::Renderer(TerminalCapabilities capabilities, GlyphSet glyphs)
    : caps_(std::move(capabilities)), glyphs_(std::move(glyphs)) {}

void Renderer::SetTerminalSize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

// Forgets the modes at once, but leaves the known cells and the position for Render to reset when
// it sees redraw_.
void Renderer::Invalidate() {
  redraw_ = true;
  pen_.reset();
  line_drawing_ = LineDrawing::kUnknown;
  cursor_shown_.reset();
  cursor_shape_.reset();
}

// Attribute 0x1E has foreground 14 and background 1. With 16 colours that is ANSI 11 on 4; with 8
// it is bold 3 on 4.
Renderer::Pen Renderer::PenFor(std::uint8_t attribute) const {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  Pen pen;
  pen.blink = (attribute & 128) != 0 && !caps_.blink.empty();
  if (caps_.colors >= 16) {
    pen.fg = kAnsiColour[fg & 7] + (fg & 8);
  } else {
    // Bright foregrounds by bold, as on terminals of eight colours and none.
    pen.bold = (fg & 8) != 0 && !caps_.bold.empty();
    if (caps_.colors >= 8) pen.fg = kAnsiColour[fg & 7];
  }
  if (caps_.colors >= 8) pen.bg = kAnsiColour[bg];
  return pen;
}

void Renderer::ResetPen(std::string& out) {
  out += caps_.sgr0;
  pen_ = Pen{};
  // Until SetPen runs again no attribute matches the pen, which stops Horizontal from moving by
  // sending cells again.
  pen_attribute_.reset();
  // Some sgr0 strings switch the line-drawing set off as well.
  if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos) {
    line_drawing_ = LineDrawing::kOff;
  }
}

void Renderer::SetPen(std::string& out, std::uint8_t attribute) {
  Pen target = PenFor(attribute);
  // Noted even if the pen stays as it is: two attributes can give the same pen, and Horizontal
  // compares attributes.
  pen_attribute_ = attribute;
  if (pen_ == target) return;
  // Bold and blink can only be switched off by resetting everything.
  if (!pen_ || (pen_->bold && !target.bold) || (pen_->blink && !target.blink)) {
    ResetPen(out);
    // ResetPen has just cleared it.
    pen_attribute_ = attribute;
  }
  if (target.bold && !pen_->bold) out += caps_.bold;
  if (target.blink && !pen_->blink) out += caps_.blink;
  // Below 8 colours both sides keep Pen's default, so no colour string is sent.
  if (target.fg != pen_->fg) out += TerminalCapabilities::Format(caps_.setaf, target.fg);
  if (target.bg != pen_->bg) out += TerminalCapabilities::Format(caps_.setab, target.bg);
  pen_ = target;
}

bool Renderer::SendsAsIs(const Glyph& glyph) const {
  if (glyphs_.utf8()) return true;
  if (glyph.line_drawing) return line_drawing_ == LineDrawing::kOn;
  // While the state is unknown neither test holds, so the first glyph sends a switch, unless it is
  // an ordinary one and there is no rmacs to send.
  return line_drawing_ == LineDrawing::kOff || caps_.rmacs.empty();
}

void Renderer::SendGlyph(std::string& out, std::uint8_t code) {
  const Glyph& glyph = glyphs_(code);
  if (!SendsAsIs(glyph)) {
    out += glyph.line_drawing ? caps_.smacs : caps_.rmacs;
    line_drawing_ = glyph.line_drawing ? LineDrawing::kOn : LineDrawing::kOff;
  }
  out += glyph.bytes;
}

// The cheapest way from cell `from` to column `to` of its row.
std::string Renderer::Horizontal(TerminalCell from, int to, const Cells& cells) const {
  const int row = from.row;
  if (from.column == to) return {};
  std::optional<std::string> best;
  if (!caps_.hpa.empty()) KeepShorter(best, TerminalCapabilities::Format(caps_.hpa, to));
  if (to > from.column) {
    int distance = to - from.column;
    if (!caps_.cuf.empty()) KeepShorter(best, TerminalCapabilities::Format(caps_.cuf, distance));
    if (!caps_.cuf1.empty()) KeepShorter(best, Repeated(caps_.cuf1, distance));
    // Sending the unchanged cells again moves just as well when they share the pen.
    std::string again;
    // The limit keeps the loop inside this row of the grid. One cell that is unknown, changed or
    // in another attribute rules the method out.
    bool possible = pen_attribute_.has_value() && to <= kColumns;
    for (int column = from.column; possible && column < to; ++column) {
      int index = row * kColumns + column;
      const Glyph& glyph = glyphs_(cells[index].code);
      possible = known_[index] && front_[index] == cells[index] &&
                 cells[index].attribute == *pen_attribute_ && SendsAsIs(glyph);
      again += glyph.bytes;
    }
    if (possible) KeepShorter(best, again);
  } else {
    int distance = from.column - to;
    if (!caps_.cub.empty()) KeepShorter(best, TerminalCapabilities::Format(caps_.cub, distance));
    if (!caps_.cub1.empty()) KeepShorter(best, Repeated(caps_.cub1, distance));
    // Goes no deeper than one call: from column 0 the target is either reached already or to the
    // right.
    if (!caps_.cr.empty()) KeepShorter(best, caps_.cr + Horizontal({row, 0}, to, cells));
  }
  // With no relative move available, the absolute one always serves, as the row is known here.
  return best ? *best : TerminalCapabilities::Format(caps_.cup, row, to);
}

void Renderer::MoveTo(std::string& out, int row, int column, const Cells& cells) {
  if (row == at_row_ && column == at_column_) return;
  std::optional<std::string> best = TerminalCapabilities::Format(caps_.cup, row, column);
  if (row == 0 && column == 0 && !caps_.home.empty()) KeepShorter(best, caps_.home);
  // A position of -1 means the cursor's place is unknown, which leaves only the absolute moves
  // above.
  if (at_row_ >= 0 && row == at_row_)
    KeepShorter(best, Horizontal({row, at_column_}, column, cells));
  if (at_row_ >= 0 && row == at_row_ + 1 && !caps_.cud1.empty()) {
    if (!caps_.cr.empty()) {
      KeepShorter(best, caps_.cr + caps_.cud1 + Horizontal({row, 0}, column, cells));
    }
    KeepShorter(best, caps_.cud1 + Horizontal({row, at_column_}, column, cells));
  }
  out += *best;
  at_row_ = row;
  at_column_ = column;
}

void Renderer::ShowCursor(std::string& out, const CursorState& cursor, const Cells& cells) {
  if (!cursor.visible) {
    // An unset cursor_shown_ differs from both true and false, so after Invalidate the state is
    // sent whichever it is.
    if (cursor_shown_ != false) out += caps_.civis;
    cursor_shown_ = false;
    return;
  }
  // The cursor counts from 1 and is held to the visible part: row 25 on a terminal of 24 rows
  // becomes index 23.
  int row = std::min(cursor.row, rows_) - 1;
  int column = std::min({cursor.column, kColumns, columns_}) - 1;
  MoveTo(out, row, column, cells);
  if (cursor_shown_ == true && cursor_shape_ == cursor.shape) return;
  if (!caps_.set_cursor_style.empty()) {
    if (cursor_shown_ != true) out += caps_.cnorm;
    if (cursor_shape_ != cursor.shape) {
      int style = cursor.shape == CursorShape::kUnderline ? kUnderlineStyle : kBlockStyle;
      out += TerminalCapabilities::Format(caps_.set_cursor_style, style);
    }
  } else {
    // Sent even if the cursor is already visible, since cnorm is also what undoes an earlier
    // cvvis.
    out += caps_.cnorm;
    if (cursor.shape == CursorShape::kHalfBlock) out += caps_.cvvis;
  }
  cursor_shown_ = true;
  cursor_shape_ = cursor.shape;
}

std::string Renderer::Render(const Cells& cells, const CursorState& cursor, bool bell) {
  std::string out;
  if (redraw_) {
    // The reset precedes the clear because many terminals fill cleared cells with the current
    // background colour.
    ResetPen(out);
    out += caps_.clear;
    // Clearing leaves the cursor at the top left; without a clear string its place is unknown.
    at_row_ = caps_.clear.empty() ? -1 : 0;
    at_column_ = at_row_;
    known_.reset();
    redraw_ = false;
  }
  int rows = std::min(rows_, kRows);
  int columns = std::min(columns_, kColumns);
  // Writing the terminal's bottom-right cell would scroll it on a terminal that
  // wraps at once.
  bool last_cell_scrolls = caps_.am && !caps_.xenl;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      int index = row * kColumns + column;
      const Cell& cell = cells[index];
      if (known_[index] && front_[index] == cell) continue;
      // The cell is not marked as known, so it is passed over again in each frame until the size
      // changes.
      if (last_cell_scrolls && row == rows_ - 1 && column == columns_ - 1) continue;
      MoveTo(out, row, column, cells);
      SetPen(out, cell.attribute);
      SendGlyph(out, cell.code);
      front_[index] = cell;
      known_.set(index);
      // After the last column the cursor's place depends on the terminal.
      ++at_column_;
      // With 80 columns, writing index 79 brings the column to 80, and the next move is then
      // absolute.
      if (at_column_ >= columns_) at_row_ = at_column_ = -1;
    }
  }
  ShowCursor(out, cursor, cells);
  if (bell) out += caps_.bel.empty() ? "\a" : caps_.bel;
  return out;
}

}  // namespace setupcnv
