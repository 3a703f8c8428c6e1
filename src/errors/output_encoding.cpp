#include "errors/output_encoding.h"

#include <langinfo.h>
#include <locale.h>

#include <string>
#include <string_view>

namespace setupcnv {
namespace {

// "UTF-8", "utf8" and "UTF8" all name it.
bool NamesUtf8(std::string_view codeset) {
  std::string folded;
  for (const char c : codeset) {
    if (c != '-' && c != '_') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return folded == "utf8";
}

}  // namespace

bool LocaleIsUtf8() {
  static const bool kUtf8 = [] {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return false;  // a locale not installed: the C locale's ASCII
    const bool is_utf8 = NamesUtf8(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return is_utf8;
  }();
  return kUtf8;
}

}  // namespace setupcnv
