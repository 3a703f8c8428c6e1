#include "common/escaped_text.h"

#include <langinfo.h>
#include <locale.h>

#include "errors/quoted_text.h"

namespace setupcnv {
namespace {

// Asked once, without changing the process's locale: the tools' other code reads bytes by
// fixed rules that a locale must not bend.
bool LocaleIsUtf8() {
  static const bool kUtf8 = [] {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return false;  // an unknown locale: the C locale's ASCII
    const bool is_utf8 = std::string_view(nl_langinfo_l(CODESET, locale)) == "UTF-8";
    freelocale(locale);
    return is_utf8;
  }();
  return kUtf8;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence that starts `text`, of a character from U+00A0 up;
// 0 when there is none. Overlong forms, surrogates and code points past U+10FFFF are not
// valid; nor are the C1 controls, which a terminal acts on.
std::size_t PrintableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the byte after the lead
  unsigned char high = 0xBF;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(byte(i))) return 0;
  return length;
}

}  // namespace

std::string EscapedText(std::string_view bytes) {
  if (!LocaleIsUtf8()) return EscapedBytes(bytes);
  std::string escaped;
  escaped.reserve(bytes.size());
  std::size_t run = 0;  // where the bytes that go through EscapedBytes begin
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length =
        static_cast<unsigned char>(bytes[i]) < 0x80 ? 0 : PrintableSequence(bytes.substr(i));
    if (length == 0) {
      ++i;
      continue;
    }
    escaped += EscapedBytes(bytes.substr(run, i - run));
    escaped += bytes.substr(i, length);
    i += length;
    run = i;
  }
  escaped += EscapedBytes(bytes.substr(run));
  return escaped;
}

}  // namespace setupcnv
