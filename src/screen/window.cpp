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

constexpr std::int16_t kShadowFore = colour::kDarkGrey;
constexpr std::int16_t kShadowBack = colour::kBlack;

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

void DrawWindow(Console& console, WindowVariables& window) {
  const WindowBox& box = window.box;
  console.SetColours(window.fill_fore, window.fill_back);
  // Loop counters are wider than 16 bits so that a loop ending at 32767 ends;
  // every value passed to the console is within 16 bits.
  for (int row = box.top; row <= box.bottom; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    console.MoveCursor(r, box.left);
    console.WriteText(console.RepeatChar(To16(box.right - box.left), kSpace));
    if (row > box.top) {
      // The fill stopped with the cursor on the shadow column, so the redraw
      // lands in place.
      console.SetColours(kShadowFore, kShadowBack);
      RedrawCellEndingLine(console, r, box.right);
      console.SetColours(window.fill_fore, window.fill_back);
    }
  }

  console.SetColours(kShadowFore, kShadowBack);
  const std::int16_t shadow_row = To16(box.bottom + 1);
  for (int column = box.left + 1; column <= box.right; ++column) {
    const auto k = static_cast<std::int16_t>(column);
    console.MoveCursor(shadow_row, k);
    RedrawCellEndingLine(console, shadow_row, k);
  }

  console.SetColours(window.text_fore, window.text_back);
  if (window.frame_style >= 0) {
    std::int16_t bottom_right = colour::kBlack;
    DrawFrame(console, bottom_right, window.fill_back, box, window.frame_style);
  }
}

void DrawFrame(Console& console, std::int16_t& bottom_right, std::int16_t back,
               const WindowBox& box, std::int16_t& frame_style) {
  std::int16_t top_left = colour::kWhite;
  if (frame_style == 1 || frame_style == 3) {
    top_left = bottom_right;
    bottom_right = colour::kWhite;
  }
  if (frame_style == 2 || frame_style == 4) top_left = bottom_right;

  console.SetColours(top_left, back);
  console.MoveCursor(box.top, box.left);
  DrawEdge(console, box.left, box.right, kUpperLeft, kUpperRight);

  for (int row = box.top + 1; row <= box.bottom - 1; ++row) {
    const auto r = static_cast<std::int16_t>(row);
    console.SetColours(top_left);
    console.MoveCursor(r, box.left);
    console.WriteText(console.CharText(kVertical));
    console.MoveCursor(r, To16(box.right - 1));
    console.SetColours(bottom_right);
    console.WriteLine(console.CharText(kVertical));
  }

  console.MoveCursor(box.bottom, box.left);
  console.SetColours(bottom_right);
  DrawEdge(console, box.left, box.right, kLowerLeft, kLowerRight);

  if (frame_style > 2) {
    frame_style = static_cast<std::int16_t>(frame_style - 2);
    const WindowBox inner{To16(box.top + 1), To16(box.left + 1), To16(box.bottom - 1),
                          To16(box.right - 1)};
    DrawFrame(console, bottom_right, back, inner, frame_style);
  }
}

}  // namespace setupcnv
