#include "charset/cp437.h"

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
  EXPECT_EQ(Cp437ToUtf8(std::string("A\x01\x80\xC4\x00", 5)),
            "A\u263A\u00C7\u2500 ");  // a glyph for every byte, control bytes too
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(U'\u00E9'), "\xc3\xa9");
  EXPECT_EQ(EncodeUtf8(U'\u2502'), "\xe2\x94\x82");
  EXPECT_EQ(EncodeUtf8(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace setupcnv
