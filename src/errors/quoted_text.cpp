#include "errors/quoted_text.h"

#include <algorithm>

namespace setupcnv {
namespace {

bool IsPrintable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

void AppendHex(std::string& text, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0x0F]);
}

bool IsPlain(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return IsPrintable(c) && c != '"' && c != '\\'; });
}

}  // namespace

std::string QuotedText(std::string_view bytes) {
  std::string quoted = "\"";
  for (const char c : bytes) {
    if (c == '"' || c == '\\') {
      quoted.append(1, '\\').append(1, c);
    } else if (!IsPrintable(c)) {
      AppendHex(quoted, c);
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string ShownName(std::string_view name) {
  return IsPlain(name) ? std::string(name) : QuotedText(name);
}

std::string EscapedControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (IsPrintable(c)) {
      escaped += c;
    } else {
      AppendHex(escaped, c);
    }
  }
  return escaped;
}

}  // namespace setupcnv
