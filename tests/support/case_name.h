#pragma once
// A name for one case of a parameterised test, made from the text the case is
// about, so that the test's line in ctest says which case it is: the text's
// letters and digits, one "_" between words, control bytes and caret notation
// named, cut at `max_length`.
//   "typed at the cursor"   typed_at_the_cursor
//   "A\r\nB\x1a"            A_Cr_Lf_B_CtrlZ
//   "<^C>"                  CtrlC
// Texts that may give the same name need the case's index in front, as Google
// Test refuses two cases of one name.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace setupcnv::testing {

inline std::string CaseName(std::string_view text, std::size_t max_length = 40) {
  std::string name;
  auto add_word = [&](std::string_view word) {
    if (!name.empty() && name.back() != '_') name += '_';
    name += word;
    name += '_';
  };
  for (std::size_t i = 0; i < text.size() && name.size() < max_length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (std::isalnum(byte) != 0) {
      name += static_cast<char>(byte);
    } else if (byte == '^' && i + 1 < text.size() && std::isupper(text[i + 1]) != 0) {
      add_word(std::string("Ctrl") + text[++i]);
    } else if (byte == '\r' || byte == '\n' || byte == '\t' || byte == 0 || byte == 0x1A) {
      add_word(byte == '\r'   ? "Cr"
               : byte == '\n' ? "Lf"
               : byte == '\t' ? "Tab"
               : byte         ? "CtrlZ"
                              : "Nul");
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      add_word(hex);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (name.size() > max_length) name.resize(max_length);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Empty" : name;
}

}  // namespace setupcnv::testing
