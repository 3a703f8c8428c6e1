#pragma once
// The one reading of UTF-8 that decides what may pass to an output as a
// character: anything it refuses is shown as escaped bytes.

#include <cstddef>
#include <string_view>

namespace setupcnv {

struct Utf8Character {
  std::size_t length = 0;  // 0: `text` starts with no valid sequence
  char32_t code_point = 0;
};

// The character whose well-formed UTF-8 sequence starts `text`. Overlong forms,
// surrogates, code points past U+10FFFF and sequences cut short are refused, so
// no byte can mean two things to two readers.
Utf8Character Utf8CharacterAt(std::string_view text);

}  // namespace setupcnv
