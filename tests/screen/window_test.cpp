#include "screen/window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "screen/console.h"
#include "support/raised_error.h"
#include "support/scripted_device.h"

namespace setupcnv {

// Found by argument-dependent lookup, so it lives beside the type it prints.
void PrintTo(const WindowVariables& a, std::ostream* os) {
  *os << "{" << a.fill_fore << ", " << a.fill_back << ", " << a.spare << ", " << a.box.top << ", "
      << a.box.left << ", " << a.box.bottom << ", " << a.box.right << ", " << a.text_fore << ", "
      << a.text_back << ", " << a.frame_style << "}";
}

namespace {

// The ten variables of the run's window.
WindowVariables RunsWindow() {
  return {.fill_fore = 14,
          .fill_back = 3,
          .spare = 0,
          .box = {.top = 5, .left = 10, .bottom = 15, .right = 72},
          .text_fore = 14,
          .text_back = 3,
          .frame_style = 1};
}

// Picture legends. Codes: box characters by shape, '.' the cell as it was
// before the drawing, anything else its own code. Attributes: '.' as before.
const std::map<char, int> kCodeLegend = {{'[', 218}, {']', 191}, {'{', 192},
                                         {'}', 217}, {'-', 196}, {'|', 179}};
const std::map<char, int> kAttributeLegend = {
    {'k', MakeCellAttribute(0, 3)},   // black frame on cyan
    {'w', MakeCellAttribute(15, 3)},  // white frame on cyan
    {'y', MakeCellAttribute(14, 3)},  // window interior
    {'s', MakeCellAttribute(8, 0)},   // shadow
    {'b', MakeCellAttribute(12, 1)},  // the screen behind the window
};

using Screen = std::array<Cell, kRows * kColumns>;

// Compares the rectangle whose top-left cell is (top, left) with a picture,
// and every cell outside it with `before`.
void ExpectPicture(const Console& console, const Screen& before, int top, int left,
                   const std::vector<std::string>& codes,
                   const std::vector<std::string>& attributes) {
  ASSERT_EQ(codes.size(), attributes.size());
  const int width = static_cast<int>(codes.front().size());
  std::string wrong;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell old = before[(row - 1) * kColumns + column - 1];
      Cell want = old;
      const int y = row - top;
      const int x = column - left;
      if (y >= 0 && y < static_cast<int>(codes.size()) && x >= 0 && x < width) {
        const char code = codes[y][x];
        const char attribute = attributes[y][x];
        if (code != '.') {
          const auto shape = kCodeLegend.find(code);
          want.code = static_cast<std::uint8_t>(shape != kCodeLegend.end() ? shape->second : code);
        }
        if (attribute != '.') {
          want.attribute = static_cast<std::uint8_t>(kAttributeLegend.at(attribute));
        }
      }
      const Cell got = console.CellAt(row, column);
      if (got != want) {
        wrong += "\n  (" + std::to_string(row) + "," + std::to_string(column) + ") code " +
                 std::to_string(got.code) + " attribute " + std::to_string(got.attribute) +
                 ", want " + std::to_string(want.code) + " attribute " +
                 std::to_string(want.attribute);
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << "cells differ:" << wrong;
}

void ExpectCursorAndColours(const Console& console, int row, int column, int fore, int back) {
  EXPECT_EQ(console.cursor_row(), row);
  EXPECT_EQ(console.cursor_column(), column);
  EXPECT_EQ(console.foreground(), fore);
  EXPECT_EQ(console.background(), back);
}

class WindowTest : public ::testing::Test {
 protected:
  // The run has cleared the screen before it draws the window; light red on
  // blue tells the untouched cells from everything the window writes.
  void SetUp() override {
    console_.SetColours(12, 1);
    console_.ClearScreen();
  }

  testing::ScriptedDevice device_;
  Console console_{device_};
};

TEST_F(WindowTest, RunsWindowIsDrawnCellByCell) {
  const Screen before = console_.cells();
  WindowVariables window = RunsWindow();
  DrawWindow(console_, window);

  ExpectPicture(console_, before, 5, 10,
                {
                    "[------------------------------------------------------------].",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "|                                                            | ",
                    "{------------------------------------------------------------} ",
                    ".                                                              ",
                },
                {
                    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyws",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwws",
                    ".ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
                });
  ExpectCursorAndColours(console_, 16, 1, 15, 3);
  EXPECT_EQ(window, RunsWindow());
  EXPECT_FALSE(console_.cursor_visible());
}

// The ring of a frame over rows top-bottom, columns left to right - 1: codes
// and foregrounds, all on cyan.
void ExpectFrame(const Console& console, int top, int left, int bottom, int right, int top_left,
                 int bottom_right) {
  auto expect = [&](int row, int column, int code, int fore) {
    EXPECT_EQ(console.CellAt(row, column),
              (Cell{static_cast<std::uint8_t>(code), MakeCellAttribute(fore, 3)}))
        << "cell (" << row << "," << column << ")";
  };
  const int last = right - 1;
  for (int column = left; column <= last; ++column) {
    const bool inner = column != left && column != last;
    expect(top, column, inner ? 196 : column == left ? 218 : 191, top_left);
    expect(bottom, column, inner ? 196 : column == left ? 192 : 217, bottom_right);
  }
  for (int row = top + 1; row < bottom; ++row) {
    expect(row, left, 179, top_left);
    expect(row, last, 179, bottom_right);
  }
}

struct FrameColours {
  int top_left, bottom_right;
};

struct StyleCase {
  std::int16_t style;
  std::vector<FrameColours> frames;  // outermost first, each one cell inside the one before
  std::int16_t style_after;
  int fore_after, back_after;
  int cursor_row_after;
};

class FrameStyleTest : public WindowTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(FrameStyleTest, FramesColoursAndCallersStyle) {
  const StyleCase& c = GetParam();
  WindowVariables window = RunsWindow();
  window.frame_style = c.style;
  // Text colours unlike the fill's, to show when they survive the call.
  window.text_fore = 12;
  window.text_back = 6;
  DrawWindow(console_, window);

  const int levels = static_cast<int>(c.frames.size());
  for (int i = 0; i < levels; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    ExpectFrame(console_, 5 + i, 10 + i, 15 - i, 72 - i, c.frames[i].top_left,
                c.frames[i].bottom_right);
  }
  EXPECT_EQ(console_.CellAt(5 + levels, 10 + levels), (Cell{32, MakeCellAttribute(14, 3)}))
      << "the interior inside the innermost frame";
  ExpectCursorAndColours(console_, c.cursor_row_after, 1, c.fore_after, c.back_after);

  WindowVariables want = RunsWindow();
  want.frame_style = c.style_after;
  want.text_fore = 12;
  want.text_back = 6;
  EXPECT_EQ(window, want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Styles, FrameStyleTest,
    ::testing::Values(
        //  style  frames' topLeft, bottomRight    style after, colours after, cursor row after
        StyleCase{-1, {},                               -1, 12, 6, 17},
        StyleCase{0,  {{15, 0}},                         0,  0, 3, 16},
        StyleCase{1,  {{0, 15}},                         1, 15, 3, 16},
        StyleCase{2,  {{0, 0}},                          2,  0, 3, 16},
        StyleCase{3,  {{0, 15}, {15, 15}},               1, 15, 3, 15},
        StyleCase{4,  {{0, 0},  {0, 0}},                 2,  0, 3, 15},
        StyleCase{5,  {{15, 0}, {0, 15}, {15, 15}},      1, 15, 3, 14},
        StyleCase{6,  {{15, 0}, {0, 0},  {0, 0}},        2,  0, 3, 14}),
    [](const ::testing::TestParamInfo<StyleCase>& info) {
      const int style = info.param.style;
      return style < 0 ? "Minus" + std::to_string(-style) : std::to_string(style);
    });
// clang-format on

// Called on its own, DrawFrame shows which of its caller's variables it
// shares with the frames nested inside, and what it leaves in them: drawn
// again from the same variables on a cleared screen, the frame shows the
// colour and the style the first drawing left behind.
TEST_F(WindowTest, NestedFramesShareTheCallersColourAndStyle) {
  std::int16_t bottom_right = 12;  // a colour DrawWindow never passes
  std::int16_t frame_style = 5;
  const WindowBox box{.top = 5, .left = 10, .bottom = 15, .right = 72};
  DrawFrame(console_, bottom_right, 3, box, frame_style);
  {
    SCOPED_TRACE("style 5, then 3 and 1 inside it");
    ExpectFrame(console_, 5, 10, 15, 72, 15, 12);
    ExpectFrame(console_, 6, 11, 14, 71, 12, 15);
    ExpectFrame(console_, 7, 12, 13, 70, 15, 15);  // 15 set by the style-3 frame
    EXPECT_EQ(console_.CellAt(8, 13), (Cell{32, MakeCellAttribute(12, 1)}));
  }

  console_.ClearScreen();
  const Screen cleared = console_.cells();
  DrawFrame(console_, bottom_right, 3, box, frame_style);
  SCOPED_TRACE("drawn again: style 1 with bottom_right 15, one frame only");
  ExpectFrame(console_, 5, 10, 15, 72, 15, 15);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const bool ring = row >= 5 && row <= 15 && column >= 10 && column <= 71 &&
                        (row == 5 || row == 15 || column == 10 || column == 71);
      if (!ring) {
        EXPECT_EQ(console_.CellAt(row, column), cleared[(row - 1) * kColumns + column - 1])
            << "cell (" << row << "," << column << ")";
      }
    }
  }
}

// Narrow windows: columns 10 to right - 1, shadow in column right. The
// pictures start at row 5, column 10.
struct NarrowCase {
  const char* name;
  std::int16_t bottom, right;
  int error;  // 0 when the drawing completes
  std::vector<std::string> codes, attributes;
  int cursor_row, cursor_column, fore, back;
};

class NarrowWindowTest : public WindowTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowWindowTest, DrawsWhatFits) {
  const NarrowCase& c = GetParam();
  const Screen before = console_.cells();
  WindowVariables window = RunsWindow();
  window.box.bottom = c.bottom;
  window.box.right = c.right;
  EXPECT_EQ(testing::RaisedError([&] { DrawWindow(console_, window); }), c.error);
  ExpectPicture(console_, before, 5, 10, c.codes, c.attributes);
  ExpectCursorAndColours(console_, c.cursor_row, c.cursor_column, c.fore, c.back);
}

INSTANTIATE_TEST_SUITE_P(
    Narrow, NarrowWindowTest,
    ::testing::Values(
        // The frame's bottom edge is drawn over its top edge.
        NarrowCase{"OneRowHasItsBottomEdgeOverItsTopEdge",
                   5,
                   16,
                   0,
                   {"{----}.", ".      "},
                   {"wwwwww.", ".ssssss"},
                   6,
                   1,
                   15,
                   3},
        NarrowCase{"TwoColumnFrameIsCornersOnly",
                   7,
                   12,
                   0,
                   {"[].", "|| ", "{} ", ".  "},
                   {"kk.", "kws", "wws", ".ss"},
                   8,
                   1,
                   15,
                   3},
        NarrowCase{"OneColumnFrameFailsAfterItsFirstCorner",
                   7,
                   11,
                   error::kIllegalFunctionCall,
                   {"[.", "  ", "  ", ". "},
                   {"k.", "ys", "ys", ".s"},
                   5,
                   11,
                   0,
                   3},
        // right - left is below -32768: refused before the fill, nothing drawn.
        NarrowCase{"RightEdgeBeyondTheRangeOfACount",
                   15,
                   -32768,
                   error::kIllegalFunctionCall,
                   {"."},
                   {"."},
                   5,
                   10,
                   14,
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

// Line ends on rows 24 and 25 scroll rows 1-24 while the window is drawn, so
// the window and its shadow move up and the frame lands at the rows it was
// given, below the window it belongs to.
struct ScrollCase {
  std::int16_t bottom;
  int picture_top;
  std::vector<std::string> codes, attributes;
  int mark_row_after;
};

class WindowScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(WindowScrollTest, DrawingMovesUpTheScreen) {
  const ScrollCase& c = GetParam();
  console_.MoveCursor(12, 30);
  console_.WriteText("MARK");
  console_.MoveCursor(25, 40);
  console_.WriteText("ROW25");
  WindowVariables window = RunsWindow();
  window.box.top = static_cast<std::int16_t>(c.bottom - 2);
  window.box.bottom = c.bottom;
  window.box.right = 16;
  DrawWindow(console_, window);

  // Behind the window the screen is blank but for the two marks.
  Screen blank;
  blank.fill(Cell{32, MakeCellAttribute(12, 1)});
  for (int i = 0; i < 4; ++i) blank[(c.mark_row_after - 1) * kColumns + 29 + i].code = "MARK"[i];
  for (int i = 0; i < 5; ++i) blank[24 * kColumns + 39 + i].code = "ROW25"[i];
  // Rows filled in by the scrolls reach across the screen; outside the
  // picture they hold only spaces.
  for (int row = c.picture_top; row <= kTextAreaRows; ++row) {
    const char fill = c.attributes[row - c.picture_top].back();
    for (int column = 1; column <= kColumns; ++column) {
      blank[(row - 1) * kColumns + column - 1].attribute =
          static_cast<std::uint8_t>(kAttributeLegend.at(fill));
    }
  }
  ExpectPicture(console_, blank, c.picture_top, 9, c.codes, c.attributes);
  ExpectCursorAndColours(console_, 24, 1, 15, 3);
}

INSTANTIATE_TEST_SUITE_P(
    BottomRows, WindowScrollTest,
    ::testing::Values(
        // Each of the six shadow-row cells on row 24 scrolls once.
        ScrollCase{23,
                   14,
                   {"         ", "         ", "         ", "         ", "         ", "         ",
                    "         ", " [----]  ", " |    |  ", " {----}  ", "         ", "         "},
                   {"bbbbbbbbb", "byyyyyybb", "byyyyyysb", "byyyyyysb", "bbsbbbbbb", "sssssssss",
                    "sssssssss", "skkkkkkss", "sksssswss", "swwwwwwss", "sssssssss", "bbbbbbbbb"},
                   6},
        // The last window row, the six shadow-row cells on row 25 and the
        // frame's bottom edge each scroll once.
        ScrollCase{24,
                   13,
                   {"         ", "         ", "         ", "         ", "         ", "         ",
                    "         ", "         ", " [----]  ", " |    |  ", " {----}  ", "         ",
                    "         "},
                   {"bbbbbbbbb", "byyyyyybb", "byyyyyysb", "byyyyyysb", "sssssssss", "sssssssss",
                    "sssssssss", "sssssssss", "skkkkkkss", "sksssswss", "swwwwwwss", "wwwwwwwww",
                    "bbssssssb"},
                   4}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) {
      return "Bottom" + std::to_string(info.param.bottom);
    });

TEST_F(WindowTest, ShadowKeepsTextInDarkGreyAndTurnsCodeZeroIntoASpace) {
  console_.SetColours(10, 5);
  console_.MoveCursor(7, 72);
  console_.WriteText("T");
  console_.MoveCursor(16, 40);
  console_.WriteText(std::string("U\0", 2));
  console_.MoveCursor(5, 72);
  console_.WriteText("V");  // beside the first row: no shadow there
  const Screen before = console_.cells();
  WindowVariables window = RunsWindow();
  DrawWindow(console_, window);

  EXPECT_EQ(console_.CellAt(7, 72), (Cell{'T', MakeCellAttribute(8, 0)}));
  EXPECT_EQ(console_.CellAt(16, 40), (Cell{'U', MakeCellAttribute(8, 0)}));
  EXPECT_EQ(console_.CellAt(16, 41), (Cell{32, MakeCellAttribute(8, 0)}));
  EXPECT_EQ(console_.CellAt(5, 72), before[4 * kColumns + 71]);
}

// Only the teletype output stores a control code in a cell; the window reads
// it back and writes it through the ordinary writing rules.
TEST_F(WindowTest, ControlCodeInTheShadowIsCarriedOutNotDrawn) {
  console_.MoveCursor(7, 72);
  console_.WriteKeepingColours("\x1c");  // cursor right
  const Cell planted = console_.CellAt(7, 72);
  ASSERT_EQ(planted.code, 28);
  WindowVariables window = RunsWindow();
  DrawWindow(console_, window);

  EXPECT_EQ(console_.CellAt(7, 72), planted) << "not rewritten in the shadow's colours";
  EXPECT_EQ(console_.CellAt(8, 72), (Cell{32, MakeCellAttribute(8, 0)}));
  EXPECT_EQ(console_.CellAt(7, 73), (Cell{32, MakeCellAttribute(12, 1)}));
  ExpectCursorAndColours(console_, 16, 1, 15, 3);
}

TEST_F(WindowTest, FormFeedInTheShadowClearsTheScreenMidDrawing) {
  console_.MoveCursor(16, 70);
  console_.WriteKeepingColours("\x0c");
  ASSERT_EQ(console_.CellAt(16, 70).code, 12);
  WindowVariables window = RunsWindow();
  DrawWindow(console_, window);

  const Cell cleared{32, MakeCellAttribute(8, 0)};
  EXPECT_EQ(console_.CellAt(10, 40), cleared) << "the window interior";
  EXPECT_EQ(console_.CellAt(16, 69), cleared) << "shadow drawn before the clear";
  EXPECT_EQ(console_.CellAt(16, 70), cleared);
  EXPECT_EQ(console_.CellAt(25, 1), cleared);
  // The shadow goes on after the clear, and the frame is drawn after it.
  EXPECT_EQ(console_.CellAt(16, 72), cleared);
  EXPECT_EQ(console_.CellAt(5, 10), (Cell{218, MakeCellAttribute(0, 3)}));
  EXPECT_EQ(console_.CellAt(15, 71), (Cell{217, MakeCellAttribute(15, 3)}));
  ExpectCursorAndColours(console_, 16, 1, 15, 3);
}

}  // namespace
}  // namespace setupcnv
