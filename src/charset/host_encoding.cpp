/*
 * Converts text between code page 437 and a locale's multibyte encoding, one character at a time
 * by way of Unicode. The conversions that call the C library first put this object's locale on the
 * calling thread, and the shared decoding step relies on that. The strict conversions give up at
 * the first character they cannot carry over, while the typed form drops it and goes on.
 */
#include "charset/host_encoding.h"

#include <langinfo.h>
#include <wchar.h>

#include <climits>

#include "charset/cp437.h"

namespace setupcnv {
namespace {

// The calling thread works in `locale` while this lives: the C library's
// multibyte calls have no form that takes a locale of their own.
class InLocale {
 public:
  explicit InLocale(locale_t locale) : previous_(uselocale(locale)) {}
  ~InLocale() { uselocale(previous_); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  locale_t previous_;
};

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

HostEncoding::HostEncoding(const char* locale_name)
    : locale_(newlocale(LC_CTYPE_MASK, locale_name, nullptr)) {
  if (locale_ == nullptr) locale_ = newlocale(LC_CTYPE_MASK, "C", nullptr);
  // Copied into a string, because the C library may reuse or free the text it returns.
  codeset_ = nl_langinfo_l(CODESET, locale_);
  utf8_ = codeset_ == "UTF-8";
  keeps_bytes_ = codeset_ == "ANSI_X3.4-1968";
}

HostEncoding::~HostEncoding() { freelocale(locale_); }

const HostEncoding& HostEncoding::OfEnvironment() {
  static const HostEncoding kEnvironment("");
  return kEnvironment;
}

std::optional<std::string> HostEncoding::FromCp437(std::string_view cp437,
                                                   std::uint8_t* missing) const {
  std::string host;
  host.reserve(cp437.size());
  const InLocale in_locale(locale_);
  for (const char c : cp437) {
    // Bytes below 0x80 bypass the glyph table, which would turn control codes into pictures and
    // code 0 into a space.
    if (IsAscii(c)) {
      host += c;
      continue;
    }
    const auto code = static_cast<std::uint8_t>(c);
    char bytes[MB_LEN_MAX];
    mbstate_t state{};
    const std::size_t length = wcrtomb(bytes, static_cast<wchar_t>(Cp437ToUnicode(code)), &state);
    if (length == static_cast<std::size_t>(-1)) {
      if (missing != nullptr) *missing = code;
      return std::nullopt;
    }
    host.append(bytes, length);
  }
  return host;
}

// Callers must hold an InLocale and pass a non-empty view: front() is read unchecked, and mbrtowc
// follows the thread's locale.
HostEncoding::Decoded HostEncoding::DecodeFront(std::string_view host) const {
  if (IsAscii(host.front())) return {1, static_cast<std::uint8_t>(host.front())};
  wchar_t wide = 0;
  mbstate_t state{};
  // Invalid and incomplete sequences return (size_t)-1 and -2, values so large that the comparison
  // with host.size() below catches both.
  const std::size_t length = mbrtowc(&wide, host.data(), host.size(), &state);
  // Not valid here, cut short, or (for a NUL, which no host name holds) empty.
  if (length == 0 || length > host.size()) return {};
  return {length, UnicodeToCp437(static_cast<char32_t>(wide))};
}

std::optional<std::string> HostEncoding::ToCp437(std::string_view host) const {
  std::string cp437;
  cp437.reserve(host.size());
  const InLocale in_locale(locale_);
  while (!host.empty()) {
    // In UTF-8, the é of "café" is the two bytes C3 A9: length 2 and code 0x82, so five host bytes
    // become four.
    const Decoded decoded = DecodeFront(host);
    if (decoded.length == 0 || !decoded.code) return std::nullopt;
    cp437 += static_cast<char>(*decoded.code);
    host.remove_prefix(decoded.length);
  }
  return cp437;
}

std::string HostEncoding::AsTyped(std::string_view host, std::size_t* left_out) const {
  if (left_out != nullptr) *left_out = 0;
  if (!utf8_) return std::string(host);
  std::string typed;
  const InLocale in_locale(locale_);
  while (!host.empty()) {
    Decoded decoded = DecodeFront(host);
    // Stepping one byte keeps the loop moving and lets decoding resume: "a", FF, "b" gives "ab"
    // with one left out.
    if (decoded.length == 0) decoded.length = 1;  // a byte that starts no character
    if (decoded.code) {
      typed += static_cast<char>(*decoded.code);
    } else if (left_out != nullptr) {
      ++*left_out;
    }
    host.remove_prefix(decoded.length);
  }
  return typed;
}

}  // namespace setupcnv
