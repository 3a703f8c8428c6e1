#include "screen/window.h"

#include <algorithm>
#include <limits>

namespace setupcnv {
namespace {

constexpr std::int16_t kSpace = 32;
constexpr std::int16_t kVertical = 179;
constexpr std::int16_t kUpperRight = 191;
constexpr std::int16_t kLowerLeft = 192;
constexpr std::int16_t kHorizontal = 196;
constexpr std::int16_t kLowerRight = 217;
constexpr std::int16_t kUpperLeft = 218;

constexpr std::int16_t kShadowFore = 8;
constexpr std::int16_t kShadowBack = 0;
constexpr std::int16_t kWhite = 15;

// The window's arithmetic is 16-bit. The only results that leave that range
// come from windows the console refuses anyway (a far negative right edge),
// so they are pinned to the range's end, where they stay refused, rather than
// wrapped round into a count the console would accept.
std::int16_t To16(int value) {
  return static_cast<std::int16_t>(std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max()));
}

// Rewrites the cell under the cursor with its own character in the current
// colours and ends the line. A control code is carried out, not drawn.
void RedrawCellEndingLine(Console& console, std::int16_t row, std::int16_t column) {
  const int code = console.ReadCellChar(row, column);
  console.WriteLine(console.CharText(static_cast<std::int16_t>(code)));
}

void DrawEdge(Console& console, std::int16_t left, std::int16_t right, std::int16_t first,
              std::int16_t last) {
  console.WriteText(console.CharText(first));
  console.WriteText(console.RepeatChar(To16(right - left - 2), kHorizontal));
  console.WriteLine(console.CharText(last));
}

}  // namespace

void DrawWindow(Console& console, std::int16_t& fill_fore, std::int16_t& fill_back,
                std::int16_t& /*spare*/, std::int16_t& top, std::int16_t& left,
                std::int16_t& bottom, std::int16_t& right, std::int16_t& text_fore,
                std::int16_t& text_back, std::int16_t& frame_style) {
  console.SetColours(fill_fore, fill_back);
  // Loop counters are wider than 16 bits so that a loop ending at 32767 ends;
  // every value passed to the console is within 16 bits.
  for (int row = top; row <= bottom; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    console.MoveCursor(r, left);
    console.WriteText(console.RepeatChar(To16(right - left), kSpace));
    if (row > top) {
      // The fill stopped with the cursor on the shadow column, so the redraw
      // lands in place.
      console.SetColours(kShadowFore, kShadowBack);
      RedrawCellEndingLine(console, r, right);
      console.SetColours(fill_fore, fill_back);
    }
  }

  console.SetColours(kShadowFore, kShadowBack);
  const std::int16_t shadow_row = To16(bottom + 1);
  for (int column = left + 1; column <= right; ++column) {
    const auto k = static_cast<std::int16_t>(column);
    console.MoveCursor(shadow_row, k);
    RedrawCellEndingLine(console, shadow_row, k);
  }

  console.SetColours(text_fore, text_back);
  if (frame_style >= 0) {
    std::int16_t bottom_right = 0;
    DrawFrame(console, bottom_right, fill_back, top, left, bottom, right, frame_style);
  }
}

void DrawFrame(Console& console, std::int16_t& bottom_right, std::int16_t& back, std::int16_t& top,
               std::int16_t& left, std::int16_t& bottom, std::int16_t& right,
               std::int16_t& frame_style) {
  std::int16_t top_left = kWhite;
  if (frame_style == 1 || frame_style == 3) {
    top_left = bottom_right;
    bottom_right = kWhite;
  }
  if (frame_style == 2 || frame_style == 4) top_left = bottom_right;

  console.SetColours(top_left, back);
  console.MoveCursor(top, left);
  DrawEdge(console, left, right, kUpperLeft, kUpperRight);

  for (int row = top + 1; row <= bottom - 1; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    console.SetColours(top_left);
    console.MoveCursor(r, left);
    console.WriteText(console.CharText(kVertical));
    console.MoveCursor(r, To16(right - 1));
    console.SetColours(bottom_right);
    console.WriteLine(console.CharText(kVertical));
  }

  console.MoveCursor(bottom, left);
  console.SetColours(bottom_right);
  DrawEdge(console, left, right, kLowerLeft, kLowerRight);

  if (frame_style > 2) {
    frame_style = static_cast<std::int16_t>(frame_style - 2);
    std::int16_t inner_top = To16(top + 1);
    std::int16_t inner_left = To16(left + 1);
    std::int16_t inner_bottom = To16(bottom - 1);
    std::int16_t inner_right = To16(right - 1);
    DrawFrame(console, bottom_right, back, inner_top, inner_left, inner_bottom, inner_right,
              frame_style);
  }
}

}  // namespace setupcnv
