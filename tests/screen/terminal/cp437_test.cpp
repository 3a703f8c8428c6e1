#include "screen/terminal/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace setupcnv {
namespace {

// What a row of cell codes looks like on a UTF-8 terminal.
std::string Shown(std::string_view codes) {
  std::string shown;
  for (const char code : codes)
    shown += EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  return shown;
}

TEST(Cp437Test, PrintableAsciiShowsAsItselfAndCodeZeroAsABlank) {
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code)) << code;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437Test, BoxCodesDrawBoxesThatJoin) {
  // The window's frame, a double frame and the pieces where lines meet.
  EXPECT_EQ(Shown("\xDA\xC4\xC4\xBF"), "┌──┐");
  EXPECT_EQ(Shown("\xB3  \xB3"), "│  │");
  EXPECT_EQ(Shown("\xC0\xC4\xC4\xD9"), "└──┘");
  EXPECT_EQ(Shown("\xC9\xCD\xCB\xBB"), "╔═╦╗");
  EXPECT_EQ(Shown("\xCC\xCD\xCE\xB9"), "╠═╬╣");
  EXPECT_EQ(Shown("\xC8\xCD\xCA\xBC"), "╚═╩╝");
  EXPECT_EQ(Shown("\xC3\xC5\xB4\xC2\xC1"), "├┼┤┬┴");
  // Every code from 179 to 218 is a box piece, and the shades and blocks
  // around them are block elements.
  for (int code = 176; code <= 223; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const bool box_piece = code >= 179 && code <= 218;
    EXPECT_EQ(glyph >= U'\u2500' && glyph <= U'\u257F', box_piece) << code;
    EXPECT_EQ(glyph >= U'\u2580' && glyph <= U'\u259F', !box_piece) << code;
  }
}

TEST(Cp437Test, WellKnownGlyphs) {
  EXPECT_EQ(Shown("\x01\x03\x7F"), "☺♥⌂");
  EXPECT_EQ(Shown("\x81\x82\x9C"), "üé£");
  EXPECT_EQ(Shown("\xE1\xE3\xF8\xFB"), "ßπ°√");
  EXPECT_EQ(Shown("\xB0\xDB"), "░█");
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');  // the no-break space
}

TEST(Cp437Test, EveryCodeButZeroComesBackFromItsGlyph) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
}

TEST(Cp437Test, Utf8Encoding) {
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(U'\u00E9'), "\xc3\xa9");
  EXPECT_EQ(EncodeUtf8(U'\u2502'), "\xe2\x94\x82");
  EXPECT_EQ(EncodeUtf8(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

TEST(Cp437Test, NarrowTerminalsDrawBoxesWithTheirLineDrawingSet) {
  // A terminal whose line-drawing set draws a corner with its own byte.
  GlyphSet glyphs = GlyphSet::Narrow("lLqqxx");
  EXPECT_EQ(glyphs(218).bytes, "L");
  EXPECT_TRUE(glyphs(218).line_drawing);
  EXPECT_EQ(glyphs(201).bytes, "L");  // the double corner has the same shape
  EXPECT_EQ(glyphs(205).bytes, "q");
  EXPECT_EQ(glyphs(191).bytes, "+");  // k is not in its set
  EXPECT_FALSE(glyphs(191).line_drawing);
  EXPECT_EQ(glyphs(130).bytes, "e");
  EXPECT_EQ(glyphs(0).bytes, " ");
  EXPECT_EQ(glyphs('A').bytes, "A");
}

}  // namespace
}  // namespace setupcnv
