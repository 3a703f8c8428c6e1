#pragma once
// How the code page 437 glyphs of the cells reach a terminal: as Unicode in a UTF-8 locale,
// otherwise through the terminal's line-drawing set for the box characters and plain ASCII
// for the rest.

#include <cstdint>
#include <string>
#include <string_view>

#include "charset/cp437.h"

namespace setupcnv {

// The bytes that draw one cell code on a particular terminal.
struct Glyph {
  std::string bytes;
  bool line_drawing = false;  // sent while the terminal's alternate character set is on
};

class GlyphSet {
 public:
  // `line_drawing_map` is terminfo's acsc: pairs of a VT100 line-drawing
  // character and the byte the terminal draws it with; empty when the terminal
  // has no line-drawing set.
  static GlyphSet Utf8();
  static GlyphSet Narrow(std::string_view line_drawing_map);

  const Glyph& operator()(std::uint8_t code) const { return glyphs_[code]; }
  bool utf8() const { return utf8_; }

 private:
  bool utf8_ = false;
  Glyph glyphs_[256];
};

}  // namespace setupcnv
