#include "screen/terminal/glyph_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace setupcnv {
namespace {

TEST(GlyphSetTest, NarrowTerminalsDrawBoxesWithTheirLineDrawingSet) {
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
