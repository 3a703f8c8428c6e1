#include "screen/terminal/cp437.h"

#include <gtest/gtest.h>

namespace setupcnv {
namespace {

TEST(Cp437Test, GlyphsOfTheCodesThisProgramDraws) {
  struct Case {
    std::uint8_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {32, U' '},       {65, U'A'},       {127, U'\u2302'},
      {130, U'\u00E9'}, {179, U'\u2502'}, {191, U'\u2510'}, {192, U'\u2514'}, {196, U'\u2500'},
      {217, U'\u2518'}, {218, U'\u250C'}, {219, U'\u2588'}, {225, U'\u00DF'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.unicode) << int{c.code};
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
