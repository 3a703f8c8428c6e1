/*
 * The exact bytes that Render returns for a grid of cells are compared with the escape sequences
 * expected. Most tests first let a renderer draw the grid once, then change some cells and render
 * again, so the second result holds just the difference. That order matters, because a change made
 * before the first drawing would not show up as one. The expected strings fix how the cursor
 * moves, when colours are sent or reset, and how glyphs, cursor shape, bell and terminal size are
 * handled.
 */
#include "screen/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace setupcnv {
namespace {

// With the cursor hidden, a refresh ends without a move to the cursor's place, which keeps the
// expected strings down to the cells.
constexpr CursorState kHidden{1, 1, false, CursorShape::kUnderline};

class RendererTest : public ::testing::Test {
 protected:
  // A renderer whose terminal already shows cells_ as they are now.
  Renderer Drawn(TerminalCapabilities caps = TerminalCapabilities::Ansi(),
                 GlyphSet glyphs = GlyphSet::Utf8()) {
    Renderer renderer(std::move(caps), std::move(glyphs));
    // The output is dropped on purpose; the call is there so that the renderer remembers cells_ as
    // shown.
    renderer.Render(cells_, kHidden, false);
    return renderer;
  }

  // Rows and columns count from 1, as in the escape sequences: with 80 columns, row 5, column 10
  // is index 4 * 80 + 9 = 329. Text running past the last column goes on in the next row. The
  // default attribute 7 is that of a fresh grid, so such a change sends no colours.
  void Put(int row, int column, std::string_view codes, std::uint8_t attribute = 7) {
    for (char code : codes) {
      cells_[(row - 1) * kColumns + column - 1] = {static_cast<std::uint8_t>(code), attribute};
      ++column;
    }
  }

  // With only eight colours, a bright foreground has to be made from bold and the dark colour.
  static TerminalCapabilities EightColours() {
    TerminalCapabilities caps = TerminalCapabilities::Ansi();
    caps.colors = 8;
    return caps;
  }

  static TerminalCapabilities WithCursorStyles() {
    TerminalCapabilities caps = TerminalCapabilities::Ansi();
    // A terminfo template: %p1%d puts the first parameter in as a decimal number, so style 4
    // becomes \x1b[4 q.
    caps.set_cursor_style = "\x1b[%p1%d q";
    return caps;
  }

  // A fresh grid shows as blanks in light grey on black.
  Cells cells_{};
};

TEST_F(RendererTest, FirstRefreshClearsAndDrawsEveryCell) {
  Renderer renderer(TerminalCapabilities::Ansi(), GlyphSet::Utf8());
  std::string out = renderer.Render(cells_, kHidden, false);
  // Nothing is known about the terminal yet, so the attributes are reset before the screen is
  // cleared, and both colours are sent even though they are the usual ones.
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[H\x1b[2J\x1b[37m\x1b[40m"))
      << testing::PrintToString(out);
  // The escape sequences contain no blanks, so each one counted is a cell.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kRows * kColumns);
  EXPECT_EQ(renderer.Render(cells_, kHidden, false), "");
}

TEST_F(RendererTest, SendsOnlyWhatChangedWithTheShortestMoves) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changes;  // row, column of an "X"
    std::string expected;
  };
  // After an X in column 10 the cursor stands in column 11. Sending one blank again costs less
  // than a jump, but column 40 is 29 cells away and gets a move. After column 80 the expected move
  // names row and column, since a wrap may be pending there and a relative move would start from
  // an unsure place.
  const Case cases[] = {
      {"one cell", {{5, 10}}, "\x1b[5;10HX"},
      {"a run", {{5, 10}, {5, 11}, {5, 12}}, "\x1b[5;10HXXX"},
      {"a one-cell gap is sent again", {{5, 10}, {5, 12}}, "\x1b[5;10HX X"},
      {"a wide gap is jumped", {{5, 10}, {5, 40}}, "\x1b[5;10HX\x1b[40GX"},
      {"the next row", {{5, 10}, {6, 1}}, "\x1b[5;10HX\r\nX"},
      {"after the last column", {{5, 80}, {6, 1}}, "\x1b[5;80HX\x1b[6;1HX"},
      {"rows apart", {{5, 10}, {9, 10}}, "\x1b[5;10HX\x1b[9;10HX"},
  };
  for (const Case& c : cases) {
    // The grid outlives a pass of the loop, so the previous case's cells have to go before the new
    // renderer draws.
    cells_ = {};
    Renderer renderer = Drawn();
    for (auto [row, column] : c.changes) Put(row, column, "X");
    EXPECT_EQ(renderer.Render(cells_, kHidden, false), c.expected) << c.name;
  }
}

TEST_F(RendererTest, ColoursAreSentOnlyWhenTheyChange) {
  Renderer renderer = Drawn();
  // The high half of the attribute is the background, the low half the foreground: 0x1E is
  // background 1 and foreground 14, sent as 44 and 93. The C shares these colours, so only the
  // move over eight cells comes before it.
  Put(5, 10, "AB", 0x1E);  // yellow on blue
  Put(5, 20, "C", 0x1E);
  Put(5, 21, "D", 0x1C);  // light red on blue: the foreground alone changes
  Put(6, 1, "E", 0x07);
  EXPECT_EQ(renderer.Render(cells_, kHidden, false),
            "\x1b[5;10H\x1b[93m\x1b[44mAB\x1b[8CC\x1b[91mD\r\n\x1b[37m\x1b[40mE");
}

TEST_F(RendererTest, PcColoursMapToTerminalColours) {
  Renderer renderer = Drawn();
  Put(1, 1, "0123", 0x70);  // black, blue, green, cyan... on light grey
  // PC colours have blue in the lowest bit and red in the third, terminal colours the other way
  // round: 1 becomes 34, 4 becomes 31, and bright 9 becomes 94. The cells after the fourth stay
  // blank but are still sent, because their attribute changed. The highest value, 0x7F, leaves the
  // blink bit clear.
  for (int fg = 1; fg < 16; ++fg) cells_[fg].attribute = static_cast<std::uint8_t>(0x70 + fg);
  EXPECT_EQ(renderer.Render(cells_, kHidden, false),
            "\x1b[H\x1b[30m\x1b[47m0\x1b[34m1\x1b[32m2\x1b[36m3\x1b[31m \x1b[35m \x1b[33m "
            "\x1b[37m \x1b[90m \x1b[94m \x1b[92m \x1b[96m \x1b[91m \x1b[95m \x1b[93m \x1b[97m ");
}

TEST_F(RendererTest, BoldAndBlinkAreSwitchedOffOnlyByAReset) {
  TerminalCapabilities no_blink = TerminalCapabilities::Ansi();
  no_blink.blink.clear();
  struct Case {
    const char* name;
    TerminalCapabilities caps;
    std::uint8_t first;  // the attributes of two cells side by side
    std::uint8_t second;
    std::string expected;
  };
  // Bit 7 of an attribute is blink, so 0x8C is a blinking 0x0C. A reset drops the colours as well,
  // which is why 40 is sent again after it although the background stayed the same.
  const Case cases[] = {
      {"light red then red on eight colours: bright is bold", EightColours(), 0x0C, 0x04,
       "\x1b[5;10H\x1b[1m\x1b[31mA\x1b[0m\x1b[31m\x1b[40mB"},
      {"blinking light red then light red", TerminalCapabilities::Ansi(), 0x8C, 0x0C,
       "\x1b[5;10H\x1b[5m\x1b[91mA\x1b[0m\x1b[91m\x1b[40mB"},
      {"light red then red on sixteen colours: no reset", TerminalCapabilities::Ansi(), 0x0C, 0x04,
       "\x1b[5;10H\x1b[91mA\x1b[31mB"},
      {"switching blink on needs no reset", TerminalCapabilities::Ansi(), 0x0C, 0x8C,
       "\x1b[5;10H\x1b[91mA\x1b[5mB"},
      {"a terminal without blink ignores the bit", no_blink, 0x8C, 0x0C, "\x1b[5;10H\x1b[91mAB"},
  };
  for (const Case& c : cases) {
    cells_ = {};
    Renderer renderer = Drawn(c.caps);
    Put(5, 10, "A", c.first);
    Put(5, 11, "B", c.second);
    EXPECT_EQ(renderer.Render(cells_, kHidden, false), c.expected) << c.name;
  }
}

TEST_F(RendererTest, CursorShapeAndVisibilityChangeOnlyWhenAsked) {
  Renderer renderer = Drawn(WithCursorStyles());
  CursorState cursor{9, 34, true, CursorShape::kUnderline};
  // The underline is style 4 and the half block style 2. An unchanged cursor sends nothing, and a
  // new shape alone sends just its style.
  EXPECT_EQ(renderer.Render(cells_, cursor, false), "\x1b[9;34H\x1b[?25h\x1b[4 q");
  EXPECT_EQ(renderer.Render(cells_, cursor, false), "");
  cursor.shape = CursorShape::kHalfBlock;
  EXPECT_EQ(renderer.Render(cells_, cursor, false), "\x1b[2 q");
  EXPECT_EQ(renderer.Render(cells_, kHidden, false), "\x1b[?25l");
  cursor.column = 81;  // a pending wrap shows in column 80
  cursor.shape = CursorShape::kUnderline;
  EXPECT_EQ(renderer.Render(cells_, cursor, false), "\x1b[80G\x1b[?25h\x1b[4 q");
}

TEST_F(RendererTest, HalfBlockFallsBackToVeryVisibleCursor) {
  TerminalCapabilities caps = TerminalCapabilities::Ansi();
  caps.cvvis = "\x1b[?12;25h";
  Renderer renderer = Drawn(caps);
  // Without a style string, the half block is shown by the very visible cursor, sent after the
  // normal one. Going back to the underline takes the normal string again, even though the cursor
  // was visible all along.
  EXPECT_EQ(renderer.Render(cells_, {3, 3, true, CursorShape::kHalfBlock}, false),
            "\x1b[3;3H\x1b[?25h\x1b[?12;25h");
  EXPECT_EQ(renderer.Render(cells_, {3, 3, true, CursorShape::kUnderline}, false), "\x1b[?25h");
}

TEST_F(RendererTest, BellRingsAfterTheCells) {
  Renderer renderer = Drawn();
  // The third argument asks for the bell, which is sent even if no cell changed.
  EXPECT_EQ(renderer.Render(cells_, kHidden, true), "\a");
  Put(1, 2, "Y");
  EXPECT_EQ(renderer.Render(cells_, kHidden, true), "\x1b[1;2HY\a");
}

TEST_F(RendererTest, SmallTerminalShowsTheTopLeftPart) {
  Renderer renderer(TerminalCapabilities::Ansi(), GlyphSet::Utf8());
  renderer.SetTerminalSize(10, 40);
  std::string first = renderer.Render(cells_, kHidden, false);
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 10 * 40);
  Put(20, 1, "X");
  Put(5, 50, "Y");
  Put(5, 40, "Z");
  // Only the Z lies within 10 rows and 40 columns: the X is below them and the Y to their right.
  // The cursor is not dropped like those cells but held at the nearest corner.
  EXPECT_EQ(renderer.Render(cells_, kHidden, false), "\x1b[5;40HZ");
  EXPECT_EQ(renderer.Render(cells_, {20, 60, true, CursorShape::kUnderline}, false),
            "\x1b[10;40H\x1b[?25h");
}

TEST_F(RendererTest, ResizeAndInvalidateRedrawEverything) {
  Renderer renderer = Drawn();
  // The terminal is now larger than the grid, yet the redraw still sends just the grid's own
  // cells.
  renderer.SetTerminalSize(30, 100);
  std::string redraw = renderer.Render(cells_, kHidden, false);
  EXPECT_TRUE(redraw.starts_with("\x1b[0m\x1b[H\x1b[2J"));
  EXPECT_EQ(std::count(redraw.begin(), redraw.end(), ' '), kRows * kColumns);
  renderer.Invalidate();
  EXPECT_TRUE(renderer.Render(cells_, kHidden, false).starts_with("\x1b[0m\x1b[H\x1b[2J"));
}

TEST_F(RendererTest, BoxCharactersByLocale) {
  // Kept apart from the A that follows, because A is a hex digit and would be read as part of
  // \xBF. That A shows that line drawing is switched off again after the box.
  const std::string box = "\xDA\xC4\xC4\xBF";
  struct Case {
    const char* name;
    GlyphSet glyphs;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8", GlyphSet::Utf8(), "\x1b[3;5H\u250C\u2500\u2500\u2510A"},
      {"line drawing", GlyphSet::Narrow(TerminalCapabilities::Ansi().acsc),
       "\x1b[3;5H\x1b(0lqqk\x1b(BA"},
      {"plain ASCII", GlyphSet::Narrow(""), "\x1b[3;5H+--+A"},
  };
  for (const Case& c : cases) {
    cells_ = {};
    Renderer renderer = Drawn(TerminalCapabilities::Ansi(), c.glyphs);
    Put(3, 5, box + "A");
    EXPECT_EQ(renderer.Render(cells_, kHidden, false), c.expected) << c.name;
  }
}

TEST_F(RendererTest, ControlCodesShowAsGlyphs) {
  Renderer renderer = Drawn();
  // The list of characters keeps the zero byte, at which a plain literal would end. Codes 7 and 27
  // must go out as a bullet and an arrow, since the raw bytes would ring the bell or start an
  // escape sequence.
  Put(2, 1, std::string{'\x07', '\0', '\x1b'});
  EXPECT_EQ(renderer.Render(cells_, kHidden, false), "\x1b[2;1H\u2022 \u2190");
}

}  // namespace
}  // namespace setupcnv
