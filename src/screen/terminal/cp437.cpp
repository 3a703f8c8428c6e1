#include "screen/terminal/cp437.h"

#include <algorithm>
#include <array>

namespace setupcnv {
namespace {

// One table row. The row's index is the cell code itself, so rows must keep their order: row 179
// holds U+2502, '|' and 'x', and moving it would change what code 179 draws and what U+2502
// converts to.
struct Cp437Glyph {
  char32_t unicode;
  char ascii;         // the stand-in where neither Unicode nor line drawing is available
  char line_drawing;  // the VT100 line-drawing character of the same shape; 0 for none
};

// Double and mixed box lines share the single line's VT100 shape: a terminal
// without Unicode has only the one set.
constexpr std::array<Cp437Glyph, 256> kCp437 = {{
    {0x0020, ' ', 0},   {0x263A, 'o', 0},   {0x263B, 'o', 0},   {0x2665, '*', 0},    // 0-3
    {0x2666, '*', 0},   {0x2663, '*', 0},   {0x2660, '*', 0},   {0x2022, '.', 0},    // 4-7
    {0x25D8, 'O', 0},   {0x25CB, 'o', 0},   {0x25D9, 'O', 0},   {0x2642, 'o', 0},    // 8-11
    {0x2640, 'o', 0},   {0x266A, 'd', 0},   {0x266B, 'd', 0},   {0x263C, '*', 0},    // 12-15
    {0x25BA, '>', 0},   {0x25C4, '<', 0},   {0x2195, '|', 0},   {0x203C, '!', 0},    // 16-19
    {0x00B6, 'P', 0},   {0x00A7, 'S', 0},   {0x25AC, '-', 0},   {0x21A8, '|', 0},    // 20-23
    {0x2191, '^', 0},   {0x2193, 'v', 0},   {0x2192, '>', 0},   {0x2190, '<', 0},    // 24-27
    {0x221F, 'L', 0},   {0x2194, '-', 0},   {0x25B2, '^', 0},   {0x25BC, 'v', 0},    // 28-31
    {0x0020, ' ', 0},   {0x0021, '!', 0},   {0x0022, '"', 0},   {0x0023, '#', 0},    // 32-35
    {0x0024, '$', 0},   {0x0025, '%', 0},   {0x0026, '&', 0},   {0x0027, '\'', 0},   // 36-39
    {0x0028, '(', 0},   {0x0029, ')', 0},   {0x002A, '*', 0},   {0x002B, '+', 0},    // 40-43
    {0x002C, ',', 0},   {0x002D, '-', 0},   {0x002E, '.', 0},   {0x002F, '/', 0},    // 44-47
    {0x0030, '0', 0},   {0x0031, '1', 0},   {0x0032, '2', 0},   {0x0033, '3', 0},    // 48-51
    {0x0034, '4', 0},   {0x0035, '5', 0},   {0x0036, '6', 0},   {0x0037, '7', 0},    // 52-55
    {0x0038, '8', 0},   {0x0039, '9', 0},   {0x003A, ':', 0},   {0x003B, ';', 0},    // 56-59
    {0x003C, '<', 0},   {0x003D, '=', 0},   {0x003E, '>', 0},   {0x003F, '?', 0},    // 60-63
    {0x0040, '@', 0},   {0x0041, 'A', 0},   {0x0042, 'B', 0},   {0x0043, 'C', 0},    // 64-67
    {0x0044, 'D', 0},   {0x0045, 'E', 0},   {0x0046, 'F', 0},   {0x0047, 'G', 0},    // 68-71
    {0x0048, 'H', 0},   {0x0049, 'I', 0},   {0x004A, 'J', 0},   {0x004B, 'K', 0},    // 72-75
    {0x004C, 'L', 0},   {0x004D, 'M', 0},   {0x004E, 'N', 0},   {0x004F, 'O', 0},    // 76-79
    {0x0050, 'P', 0},   {0x0051, 'Q', 0},   {0x0052, 'R', 0},   {0x0053, 'S', 0},    // 80-83
    {0x0054, 'T', 0},   {0x0055, 'U', 0},   {0x0056, 'V', 0},   {0x0057, 'W', 0},    // 84-87
    {0x0058, 'X', 0},   {0x0059, 'Y', 0},   {0x005A, 'Z', 0},   {0x005B, '[', 0},    // 88-91
    {0x005C, '\\', 0},  {0x005D, ']', 0},   {0x005E, '^', 0},   {0x005F, '_', 0},    // 92-95
    {0x0060, '`', 0},   {0x0061, 'a', 0},   {0x0062, 'b', 0},   {0x0063, 'c', 0},    // 96-99
    {0x0064, 'd', 0},   {0x0065, 'e', 0},   {0x0066, 'f', 0},   {0x0067, 'g', 0},    // 100-103
    {0x0068, 'h', 0},   {0x0069, 'i', 0},   {0x006A, 'j', 0},   {0x006B, 'k', 0},    // 104-107
    {0x006C, 'l', 0},   {0x006D, 'm', 0},   {0x006E, 'n', 0},   {0x006F, 'o', 0},    // 108-111
    {0x0070, 'p', 0},   {0x0071, 'q', 0},   {0x0072, 'r', 0},   {0x0073, 's', 0},    // 112-115
    {0x0074, 't', 0},   {0x0075, 'u', 0},   {0x0076, 'v', 0},   {0x0077, 'w', 0},    // 116-119
    {0x0078, 'x', 0},   {0x0079, 'y', 0},   {0x007A, 'z', 0},   {0x007B, '{', 0},    // 120-123
    {0x007C, '|', 0},   {0x007D, '}', 0},   {0x007E, '~', 0},   {0x2302, '^', 0},    // 124-127
    {0x00C7, 'C', 0},   {0x00FC, 'u', 0},   {0x00E9, 'e', 0},   {0x00E2, 'a', 0},    // 128-131
    {0x00E4, 'a', 0},   {0x00E0, 'a', 0},   {0x00E5, 'a', 0},   {0x00E7, 'c', 0},    // 132-135
    {0x00EA, 'e', 0},   {0x00EB, 'e', 0},   {0x00E8, 'e', 0},   {0x00EF, 'i', 0},    // 136-139
    {0x00EE, 'i', 0},   {0x00EC, 'i', 0},   {0x00C4, 'A', 0},   {0x00C5, 'A', 0},    // 140-143
    {0x00C9, 'E', 0},   {0x00E6, 'a', 0},   {0x00C6, 'A', 0},   {0x00F4, 'o', 0},    // 144-147
    {0x00F6, 'o', 0},   {0x00F2, 'o', 0},   {0x00FB, 'u', 0},   {0x00F9, 'u', 0},    // 148-151
    {0x00FF, 'y', 0},   {0x00D6, 'O', 0},   {0x00DC, 'U', 0},   {0x00A2, 'c', 0},    // 152-155
    {0x00A3, 'L', '}'}, {0x00A5, 'Y', 0},   {0x20A7, 'P', 0},   {0x0192, 'f', 0},    // 156-159
    {0x00E1, 'a', 0},   {0x00ED, 'i', 0},   {0x00F3, 'o', 0},   {0x00FA, 'u', 0},    // 160-163
    {0x00F1, 'n', 0},   {0x00D1, 'N', 0},   {0x00AA, 'a', 0},   {0x00BA, 'o', 0},    // 164-167
    {0x00BF, '?', 0},   {0x2310, '-', 0},   {0x00AC, '-', 0},   {0x00BD, '%', 0},    // 168-171
    {0x00BC, '%', 0},   {0x00A1, '!', 0},   {0x00AB, '<', 0},   {0x00BB, '>', 0},    // 172-175
    {0x2591, '#', 'h'}, {0x2592, '#', 'a'}, {0x2593, '#', 'a'}, {0x2502, '|', 'x'},  // 176-179
    {0x2524, '+', 'u'}, {0x2561, '+', 'u'}, {0x2562, '+', 'u'}, {0x2556, '+', 'k'},  // 180-183
    {0x2555, '+', 'k'}, {0x2563, '+', 'u'}, {0x2551, '|', 'x'}, {0x2557, '+', 'k'},  // 184-187
    {0x255D, '+', 'j'}, {0x255C, '+', 'j'}, {0x255B, '+', 'j'}, {0x2510, '+', 'k'},  // 188-191
    {0x2514, '+', 'm'}, {0x2534, '+', 'v'}, {0x252C, '+', 'w'}, {0x251C, '+', 't'},  // 192-195
    {0x2500, '-', 'q'}, {0x253C, '+', 'n'}, {0x255E, '+', 't'}, {0x255F, '+', 't'},  // 196-199
    {0x255A, '+', 'm'}, {0x2554, '+', 'l'}, {0x2569, '+', 'v'}, {0x2566, '+', 'w'},  // 200-203
    {0x2560, '+', 't'}, {0x2550, '-', 'q'}, {0x256C, '+', 'n'}, {0x2567, '+', 'v'},  // 204-207
    {0x2568, '+', 'v'}, {0x2564, '+', 'w'}, {0x2565, '+', 'w'}, {0x2559, '+', 'm'},  // 208-211
    {0x2558, '+', 'm'}, {0x2552, '+', 'l'}, {0x2553, '+', 'l'}, {0x256B, '+', 'n'},  // 212-215
    {0x256A, '+', 'n'}, {0x2518, '+', 'j'}, {0x250C, '+', 'l'}, {0x2588, '#', '0'},  // 216-219
    {0x2584, '#', 0},   {0x258C, '#', 0},   {0x2590, '#', 0},   {0x2580, '#', 0},    // 220-223
    {0x03B1, 'a', 0},   {0x00DF, 'B', 0},   {0x0393, 'G', 0},   {0x03C0, 'p', '{'},  // 224-227
    {0x03A3, 'S', 0},   {0x03C3, 's', 0},   {0x00B5, 'u', 0},   {0x03C4, 't', 0},    // 228-231
    {0x03A6, 'F', 0},   {0x0398, 'T', 0},   {0x03A9, 'O', 0},   {0x03B4, 'd', 0},    // 232-235
    {0x221E, '8', 0},   {0x03C6, 'f', 0},   {0x03B5, 'e', 0},   {0x2229, 'n', 0},    // 236-239
    {0x2261, '=', 0},   {0x00B1, '+', 'g'}, {0x2265, '>', 'z'}, {0x2264, '<', 'y'},  // 240-243
    {0x2320, '|', 0},   {0x2321, '|', 0},   {0x00F7, '/', 0},   {0x2248, '~', 0},    // 244-247
    {0x00B0, 'o', 'f'}, {0x2219, '.', '~'}, {0x00B7, '.', '~'}, {0x221A, 'v', 0},    // 248-251
    {0x207F, 'n', 0},   {0x00B2, '2', 0},   {0x25A0, '#', 0},   {0x00A0, ' ', 0},    // 252-255
}};

// The flag is false because these bytes belong to the normal character set; with it on, a terminal
// would draw some letters as line shapes.
Glyph Ascii(std::uint8_t code) { return {std::string(1, kCp437[code].ascii), false}; }

}  // namespace

// Codes below 32 give their graphic symbols, not control characters: 13 gives U+266A, and 0 gives
// a space. A byte index cannot run past the 256 rows.
char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437[code].unicode; }

// Not a strict inverse of Cp437ToUnicode: code 0 becomes U+0020, which comes back as 32.
// Characters the table lacks give nullopt, so the caller chooses the replacement.
std::optional<std::uint8_t> UnicodeToCp437(char32_t unicode) {
  // ASCII maps to itself without a search, control characters included, so U+000D stays 13
  // although row 13 holds U+266A. U+007F gives 127, and so does U+2302 by way of the table.
  if (unicode < 0x80) return static_cast<std::uint8_t>(unicode);
  // Only values from 0x80 up get here, so the rows holding ASCII characters cannot match. Symbols
  // in the first 32 rows still can: U+263A is found at row 1.
  auto found = std::find_if(kCp437.begin() + 1, kCp437.end(),
                            [&](const Cp437Glyph& glyph) { return glyph.unicode == unicode; });
  if (found == kCp437.end()) return std::nullopt;
  // The distance from the start of the table, not from where the search began, is the code; it is
  // at most 255 and fits the byte.
  return static_cast<std::uint8_t>(found - kCp437.begin());
}

// The value's size picks one to four bytes: the lead byte carries the top bits and each following
// byte six more under the mark 0x80. The caller must pass a valid Unicode scalar value, as it is
// not checked here.
std::string EncodeUtf8(char32_t unicode) {
  std::string bytes;
  if (unicode < 0x80) {
    bytes += static_cast<char>(unicode);
  } else if (unicode < 0x800) {
    // U+00E9 splits into 3 and 0x29, giving the bytes C3 A9.
    bytes += static_cast<char>(0xC0 | (unicode >> 6));
    bytes += static_cast<char>(0x80 | (unicode & 0x3F));
  } else if (unicode < 0x10000) {
    // Box-drawing characters take this branch: U+2502 splits into 2, 0x14 and 2, giving E2 94 82.
    bytes += static_cast<char>(0xE0 | (unicode >> 12));
    bytes += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (unicode & 0x3F));
  } else {
    // No table row reaches 0x10000, so this branch matters only for characters that come from
    // elsewhere.
    bytes += static_cast<char>(0xF0 | (unicode >> 18));
    bytes += static_cast<char>(0x80 | ((unicode >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (unicode & 0x3F));
  }
  return bytes;
}

// Every glyph leaves line_drawing false: UTF-8 carries the box characters directly, with no switch
// to the alternate character set.
GlyphSet GlyphSet::Utf8() {
  GlyphSet set;
  set.utf8_ = true;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int code = 0; code < 256; ++code) {
    set.glyphs_[code] = {EncodeUtf8(kCp437[code].unicode), false};
  }
  return set;
}

// With the map "x3", codes 179 and 186 both have shape 'x' and become the byte '3' with
// line_drawing set, while code 180 finds no 'u' and stays '+'. An empty map leaves plain ASCII
// throughout.
GlyphSet GlyphSet::Narrow(std::string_view line_drawing_map) {
  GlyphSet set;
  for (int code = 0; code < 256; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    // Stored first so that a code without a shape, or with one the map lacks, already has its
    // fallback.
    set.glyphs_[code] = Ascii(byte);
    char shape = kCp437[code].line_drawing;
    if (shape == 0) continue;
    // Writing the bound as i + 1 < size() copes with an empty map, where size() - 1 would wrap to
    // a huge value, and ignores an unpaired last character.
    for (std::size_t i = 0; i + 1 < line_drawing_map.size(); i += 2) {
      if (line_drawing_map[i] == shape) {
        // The byte stored is the second of the pair, the terminal's own, and not the VT100 letter
        // used to find it. It draws the right shape only in the alternate character set, hence the
        // true flag.
        set.glyphs_[code] = {std::string(1, line_drawing_map[i + 1]), true};
        break;
      }
    }
  }
  return set;
}

}  // namespace setupcnv
