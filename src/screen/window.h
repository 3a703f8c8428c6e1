#pragma once
// The shadowed window with its two-tone frame, drawn through the console's own
// operations so that every write follows the console's fit, wrap and scroll
// rules. The routines work on their caller's variables, by reference:
// DrawFrame changes its caller's bottom_right and frame_style.

#include <cstdint>

#include "screen/console.h"

namespace setupcnv {

// Rows top to bottom and columns left to right - 1: right is the column just
// right of the rectangle, a window's shadow column.
struct WindowBox {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// What DrawWindow draws, in the order a window is described: the interior's
// colours, a spare, the box, the colours made current after the shadow, and
// the frame style (below 0 no frame).
struct WindowVariables {
  std::int16_t fill_fore = 0;
  std::int16_t fill_back = 0;  // also the frame's background
  std::int16_t spare = 0;      // never read
  WindowBox box;
  std::int16_t text_fore = 0;
  std::int16_t text_back = 0;
  std::int16_t frame_style = 0;
  friend bool operator==(const WindowVariables&, const WindowVariables&) = default;
};

// A window of spaces over the box, a dark shadow in column right and row
// bottom + 1, and, for frame_style 0 and up, a frame on the window's outer
// ring. A frame style above 2 is left lowered in the caller's variable.
void DrawWindow(Console& console, WindowVariables& window);

// A single-line frame over the box: top edge and left side in one colour,
// right side and bottom edge in bottom_right, all on back. Styles 1 and 3 set
// bottom_right to 15; styles above 2 lower frame_style by 2 and draw a further
// frame one cell inside, with the same two variables.
void DrawFrame(Console& console, std::int16_t& bottom_right, std::int16_t back,
               const WindowBox& box, std::int16_t& frame_style);

}  // namespace setupcnv
