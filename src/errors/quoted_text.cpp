/*
 * Turns arbitrary bytes into printable ASCII for messages. QuotedText and EscapedBytes share one
 * escaping loop, ShownName adds quotes only where the name needs them, and EscapedControls is a
 * last pass over text already put together.
 */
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
  // Where char is signed, a byte from 0x80 up would give a negative index into kHex; as unsigned,
  // 0x9B splits into 9 and 11 and gives \x9B.
  const auto byte = static_cast<unsigned char>(c);
  text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0x0F]);
}

// Each byte outside printable ASCII as \xNN and a backslash doubled; a quote
// is escaped only `in_quotes`, where it would end the text.
std::string Escaped(std::string_view bytes, bool in_quotes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\\' || (in_quotes && c == '"')) {
      escaped.append(1, '\\').append(1, c);
    } else if (!IsPrintable(c)) {
      AppendHex(escaped, c);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool IsPlain(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return IsPrintable(c) && c != '"' && c != '\\'; });
}

}  // namespace

std::string QuotedText(std::string_view bytes) { return '"' + Escaped(bytes, true) + '"'; }

std::string EscapedBytes(std::string_view bytes) { return Escaped(bytes, false); }

std::string ShownName(std::string_view name) {
  return IsPlain(name) ? std::string(name) : QuotedText(name);
}

std::string EscapedControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // A backslash passes here, unlike in Escaped, so an escape already written as \x1B is not
    // doubled.
    if (IsPrintable(c)) {
      escaped += c;
    } else {
      AppendHex(escaped, c);
    }
  }
  return escaped;
}

}  // namespace setupcnv
