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

void DrawWindow(Console& console, std::int16_t& fillFore, std::int16_t& fillBack,
                std::int16_t& /*spare*/, std::int16_t& top, std::int16_t& left,
                std::int16_t& bottom, std::int16_t& right, std::int16_t& textFore,
                std::int16_t& textBack, std::int16_t& frameStyle) {
  console.SetColours(fillFore, fillBack);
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
      console.SetColours(fillFore, fillBack);
    }
  }

  console.SetColours(kShadowFore, kShadowBack);
  const std::int16_t shadowRow = To16(bottom + 1);
  for (int column = left + 1; column <= right; ++column) {
    const auto k = static_cast<std::int16_t>(column);
    console.MoveCursor(shadowRow, k);
    RedrawCellEndingLine(console, shadowRow, k);
  }

  console.SetColours(textFore, textBack);
  if (frameStyle >= 0) {
    std::int16_t bottomRight = 0;
    DrawFrame(console, bottomRight, fillBack, top, left, bottom, right, frameStyle);
  }
}

void DrawFrame(Console& console, std::int16_t& bottomRight, std::int16_t& back, std::int16_t& top,
               std::int16_t& left, std::int16_t& bottom, std::int16_t& right,
               std::int16_t& frameStyle) {
  std::int16_t topLeft = kWhite;
  if (frameStyle == 1 || frameStyle == 3) {
    topLeft = bottomRight;
    bottomRight = kWhite;
  }
  if (frameStyle == 2 || frameStyle == 4) topLeft = bottomRight;

  console.SetColours(topLeft, back);
  console.MoveCursor(top, left);
  DrawEdge(console, left, right, kUpperLeft, kUpperRight);

  for (int row = top + 1; row <= bottom - 1; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    console.SetColours(topLeft);
    console.MoveCursor(r, left);
    console.WriteText(console.CharText(kVertical));
    console.MoveCursor(r, To16(right - 1));
    console.SetColours(bottomRight);
    console.WriteLine(console.CharText(kVertical));
  }

  console.MoveCursor(bottom, left);
  console.SetColours(bottomRight);
  DrawEdge(console, left, right, kLowerLeft, kLowerRight);

  if (frameStyle > 2) {
    frameStyle = static_cast<std::int16_t>(frameStyle - 2);
    std::int16_t innerTop = To16(top + 1);
    std::int16_t innerLeft = To16(left + 1);
    std::int16_t innerBottom = To16(bottom - 1);
    std::int16_t innerRight = To16(right - 1);
    DrawFrame(console, bottomRight, back, innerTop, innerLeft, innerBottom, innerRight, frameStyle);
  }
}

}  // namespace setupcnv
