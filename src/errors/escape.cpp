#include "errors/escape.h"

#include "errors/output_encoding.h"
#include "errors/utf8.h"

namespace setupcnv {
namespace {

constexpr char32_t kFirstAfterC1 = 0xA0;

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

void AppendHex(std::string& text, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0x0F]);
}

// How many bytes at the start of `bytes` make one character that passes as it
// is: one of printable ASCII, or, where the output is UTF-8, a whole sequence
// of a character from U+00A0 up. 0 when the first byte must be escaped.
std::size_t PrintableAt(std::string_view bytes, OutputCharset charset) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  if (lead < 0x80) return IsPrintableAscii(lead) ? 1 : 0;
  if (charset != OutputCharset::kUtf8) return 0;
  const Utf8Character character = Utf8CharacterAt(bytes);
  return character.code_point >= kFirstAfterC1 ? character.length : 0;
}

// The escapes of every style: a backslash doubled, a quote escaped only
// `in_quotes`, where it would end the text.
std::string Escaped(std::string_view bytes, OutputCharset charset, bool in_quotes) {
  std::string escaped;
  escaped.reserve(bytes.size() + (in_quotes ? 2 : 0));
  if (in_quotes) escaped += '"';
  while (!bytes.empty()) {
    const char c = bytes.front();
    std::size_t length = 1;
    if (c == '\\' || (in_quotes && c == '"')) {
      escaped.append(1, '\\').append(1, c);
    } else if ((length = PrintableAt(bytes, charset)) != 0) {
      escaped += bytes.substr(0, length);
    } else {
      AppendHex(escaped, static_cast<unsigned char>(c));
      length = 1;
    }
    bytes.remove_prefix(length);
  }
  if (in_quotes) escaped += '"';
  return escaped;
}

bool IsPlainName(std::string_view name, OutputCharset charset) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  while (!name.empty()) {
    const std::size_t length = PrintableAt(name, charset);
    if (length == 0 || name.front() == '"' || name.front() == '\\') return false;
    name.remove_prefix(length);
  }
  return true;
}

struct StyleRule {
  EscapeStyle style;
  bool output_characters;  // characters of the output's charset pass, not only ASCII
  bool quoted;
  bool bare_when_plain;  // a plain name goes without quotes or escapes
};

constexpr StyleRule kStyleRules[] = {
    {EscapeStyle::kBytes, false, false, false},
    {EscapeStyle::kQuotedBytes, false, true, false},
    {EscapeStyle::kText, true, false, false},
    {EscapeStyle::kName, true, true, true},
};

}  // namespace

OutputCharset LocaleCharset() {
  return LocaleIsUtf8() ? OutputCharset::kUtf8 : OutputCharset::kAscii;
}

std::string Escape(std::string_view bytes, EscapeStyle style, OutputCharset charset) {
  StyleRule rule = kStyleRules[0];
  for (const StyleRule& candidate : kStyleRules)
    if (candidate.style == style) rule = candidate;
  if (!rule.output_characters) charset = OutputCharset::kAscii;
  if (rule.bare_when_plain && IsPlainName(bytes, charset)) return std::string(bytes);
  return Escaped(bytes, charset, rule.quoted);
}

}  // namespace setupcnv
