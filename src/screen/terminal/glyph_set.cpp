/*
 * Builds the bytes a GlyphSet hands out for each cell code, either UTF-8 throughout or ASCII
 * overlaid with the terminal's line-drawing bytes, reading the glyph data through the Cp437
 * functions.
 */
#include "screen/terminal/glyph_set.h"

namespace setupcnv {
namespace {

Glyph Ascii(std::uint8_t code) { return {std::string(1, Cp437GlyphOf(code).ascii), false}; }

}  // namespace

GlyphSet GlyphSet::Utf8() {
  GlyphSet set;
  set.utf8_ = true;
  for (int code = 0; code < 256; ++code) {
    set.glyphs_[code] = {EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(code))), false};
  }
  return set;
}

GlyphSet GlyphSet::Narrow(std::string_view line_drawing_map) {
  GlyphSet set;
  for (int code = 0; code < 256; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    set.glyphs_[code] = Ascii(byte);
    char shape = Cp437GlyphOf(byte).line_drawing;
    if (shape == 0) continue;
    // Pairs are tried in order and the first match wins; without one, the ASCII glyph stored above
    // stays.
    for (std::size_t i = 0; i + 1 < line_drawing_map.size(); i += 2) {
      if (line_drawing_map[i] == shape) {
        set.glyphs_[code] = {std::string(1, line_drawing_map[i + 1]), true};
        break;
      }
    }
  }
  return set;
}

}  // namespace setupcnv
