#include "charset/cp437.h"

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
  EXPECT_EQ(Cp437ToUtf8(std::string("A\x01\x80\xC4\x00", 5)),
            "A\u263A\u00C7\u2500 ");  // a glyph for every byte, control bytes too
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(U'\u00E9'), "\xc3\xa9");
  EXPECT_EQ(EncodeUtf8(U'\u2502'), "\xe2\x94\x82");
  EXPECT_EQ(EncodeUtf8(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace setupcnv
