#pragma once
// The shadowed window with its two-tone frame, drawn through the console's own
// operations so that every write follows the console's fit, wrap and scroll
// rules. Arguments are the caller's variables: DrawFrame changes its caller's
// bottomRight and frameStyle.

#include <cstdint>

#include "screen/console.h"

namespace setupcnv {

// A window of spaces over rows top-bottom and columns left to right - 1, a
// dark shadow in column right and row bottom + 1, and, for frameStyle 0 and
// up, a frame on the window's outer ring. spare is never read.
void DrawWindow(Console& console, std::int16_t& fill_fore, std::int16_t& fill_back,
                std::int16_t& spare, std::int16_t& top, std::int16_t& left, std::int16_t& bottom,
                std::int16_t& right, std::int16_t& text_fore, std::int16_t& text_back,
                std::int16_t& frame_style);

// A single-line frame over rows top-bottom and columns left to right - 1: top
// edge and left side in one colour, right side and bottom edge in bottomRight.
// Styles 1 and 3 set bottomRight to 15; styles above 2 lower frameStyle by 2
// and draw a further frame one cell inside.
void DrawFrame(Console& console, std::int16_t& bottom_right, std::int16_t& back, std::int16_t& top,
               std::int16_t& left, std::int16_t& bottom, std::int16_t& right,
               std::int16_t& frame_style);

}  // namespace setupcnv
