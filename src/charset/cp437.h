#pragma once
// Code page 437, the PC character set that setup files, record texts and screen cells are
// written in: each code's glyph in Unicode, and the plainer shapes that stand in for it where
// a terminal has no Unicode. Screens and tools alike show the bytes through this one table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setupcnv {

struct Cp437Glyph {
  char32_t unicode;
  char ascii;         // the stand-in where neither Unicode nor line drawing is available
  char line_drawing;  // the VT100 line-drawing character of the same shape; 0 for none
};

const Cp437Glyph& Cp437GlyphOf(std::uint8_t code);

// The glyph a code shows. Code 0 shows as a space, as on the PC screen.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code whose glyph is `unicode`, for typed characters; none for code points
// the PC character set lacks.
std::optional<std::uint8_t> UnicodeToCp437(char32_t unicode);

std::string EncodeUtf8(char32_t unicode);

// Every byte as its glyph, in UTF-8: one glyph per byte, control bytes included.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace setupcnv
