// NumericValue against a plain re-reading of the rules: same value, and error
// 13 for exactly the same texts. The reference works on the text with its
// blanks taken out, which is what "blanks inside and after a decimal number are
// ignored" comes to, and leans on strtod for the rounding of decimals.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "fuzz_check.h"
#include "record/numeric_value.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using Big = unsigned __int128;
constexpr Big kBigCap = Big{1} << 100;  // far past every range a suffix tests

// Saturates rather than wraps: below the cap, 2^100 times radix 16 plus a digit still fits in 128
// bits, and a magnitude at or past the cap stays there however many digits follow. A very long
// number therefore keeps failing the range tests instead of wrapping round to a small value.
void AddDigit(Big& magnitude, unsigned radix, unsigned digit) {
  magnitude = magnitude >= kBigCap ? kBigCap : magnitude * radix + digit;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Reference {
  std::optional<double> value;  // none where the reference cannot say exactly
  bool mismatch = false;        // error 13
  // False makes the entry point skip the error comparison for this text; a value that does come
  // back is still compared.
  bool mismatch_known = true;
};

struct Number {
  bool negative = false;
  Big integer = 0;  // the whole part's magnitude
  // Cleared by a point, an exponent letter or a sign with no digit, whatever the value: "1.0%" is
  // a mismatch although 1 is in range.
  bool whole = true;
  bool exponent = false;
  std::string fraction;  // decimals as written
};

// Two's complement has one more value on the negative side: with maximum 32767, -32768 fits and
// 32768 does not.
bool FitsSigned(const Number& n, Big maximum) {
  return n.integer <= (n.negative ? maximum + 1 : maximum);
}

void TestSuffix(char suffix, const Number& n, Reference& out) {
  switch (suffix) {
    case '%':
      out.mismatch = !(n.whole && FitsSigned(n, 32767));
      break;
    case '&':
      out.mismatch = !(n.whole && FitsSigned(n, 2147483647));
      break;
    case '@': {
      if (n.exponent) {
        out.mismatch = true;
        break;
      }
      // A fifth decimal that is not 0: whether that still "fits" four
      // decimals is a reading the rules leave open.
      if (n.fraction.size() > 4 && n.fraction.find_first_not_of('0', 4) != std::string::npos) {
        out.mismatch_known = false;
        break;
      }
      // The number is counted in ten-thousandths and must fit a signed 64-bit integer:
      // 922337203685477.5807 scales to 2^63 - 1 and passes, while ...5808 passes only with a
      // minus. Missing decimals count as 0, so 1.5 becomes 15000.
      Big scaled = n.integer >= kBigCap ? kBigCap : n.integer * 10000;
      for (std::size_t i = 0; i < 4; ++i) {
        const char d = i < n.fraction.size() ? n.fraction[i] : '0';
        scaled += static_cast<Big>(d - '0') * (i == 0 ? 1000 : i == 1 ? 100 : i == 2 ? 10 : 1);
      }
      const Big limit = Big{1} << 63;
      out.mismatch = scaled > (n.negative ? limit : limit - 1);
      break;
    }
    default:
      break;  // '!' and '#' suit anything; any other character just ends the number
  }
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Above both radixes, so the digit loop in ReadRadix stops here, just as it stops at '8' in an
  // octal number.
  return 99;
}

// Expects '&' at index 0. Without H or O the digits are octal, so "&10" is 8, and no digits at all
// give 0. Blanks are not removed on this path, so one after the '&' ends the number.
Reference ReadRadix(std::string_view text) {
  Reference out;
  Number n;
  std::size_t i = 1;
  unsigned radix = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  for (; i < text.size() && HexDigit(text[i]) < static_cast<int>(radix); ++i)
    AddDigit(n.integer, radix, static_cast<unsigned>(HexDigit(text[i])));
  // A double holds each integer up to 2^53 exactly. Beyond that the value stays empty and goes
  // unchecked, but the suffix is still tested.
  if (n.integer <= (Big{1} << 53)) {
    const auto magnitude = static_cast<double>(static_cast<std::uint64_t>(n.integer));
    out.value = n.negative ? -magnitude : magnitude;
  }
  if (i < text.size()) TestSuffix(text[i], n, out);
  return out;
}

Reference ReadDecimal(std::string_view rest) {
  std::string s;
  for (char c : rest)
    if (!IsBlank(c)) s.push_back(c);
  Reference out;
  Number n;
  std::size_t i = 0;
  bool sign = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    sign = true;
    n.negative = s[i++] == '-';
  }
  // Gathers the text for strtod, while n.integer and n.fraction keep the same digits exactly for
  // the suffix tests.
  std::string digits;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      digits.push_back(s[i]);
      if (point) {
        n.fraction.push_back(s[i]);
      } else {
        AddDigit(n.integer, 10, static_cast<unsigned>(s[i] - '0'));
      }
    } else if (s[i] == '.' && !point) {
      point = true;
      digits.push_back('.');
    } else {
      break;
    }
  }
  std::string exponent;
  if (i < s.size() && std::string_view("EeDd").find(s[i]) != std::string_view::npos) {
    n.exponent = true;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent.push_back(s[i++]);
    const std::size_t first = exponent.size();
    while (i < s.size() && IsDigit(s[i])) exponent.push_back(s[i++]);
    // A letter or sign without digits adds nothing to the value, but n.exponent stays set: "1E%"
    // is still a mismatch.
    if (exponent.size() == first) exponent.clear();
  }
  const bool any_digit = digits.find_first_not_of('.') != std::string::npos;
  // A bare "%" counts as whole and reads as 0, while "+%" does not.
  n.whole = !point && !n.exponent && !(sign && !any_digit);
  if (!any_digit) {
    out.value = 0.0;
  } else {
    std::string literal = digits;
    // Always 'e', since strtod does not take D as an exponent letter.
    if (!exponent.empty()) literal += "e" + exponent;
    const double magnitude = std::strtod(literal.c_str(), nullptr);
    out.value = n.negative ? -magnitude : magnitude;
  }
  if (i < s.size()) TestSuffix(s[i], n, out);
  return out;
}

Reference ReferenceValue(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  if (!text.empty() && text.front() == '&') return ReadRadix(text);
  return ReadDecimal(text);
}

// The failing texts of two columns, as the rules list them outright.
bool TwoColumnsFail(std::string_view text) {
  if (text.size() != 2) return false;
  const std::string_view exponent_letters = "EeDd";
  const bool starts_number = std::string_view(".+-EeDd").find(text[0]) != std::string_view::npos;
  // '@' fails only after an exponent letter: ".@" and "+@" read as 0.
  return (starts_number && (text[1] == '%' || text[1] == '&')) ||
         (exponent_letters.find(text[0]) != std::string_view::npos && text[1] == '@');
}

std::int16_t ReferenceRound(double value) {
  // Clamping first keeps the cast in range. Halves go to the even neighbour: 2.5 gives 2, 3.5
  // gives 4.
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  return static_cast<std::int16_t>(std::nearbyint(value));  // the default mode: half to even
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Stays empty when NumericValue raises, so !value below means that an error came.
  std::optional<double> value;
  const int error = testing::RaisedError([&] { value = NumericValue(text); });
  FUZZ_CHECK(error == 0 || error == error::kTypeMismatch, "error %d", error);
  const Reference expected = ReferenceValue(text);
  // The input has no terminating NUL, so %s needs a copy.
  const std::string shown(text.substr(0, 64));
  if (expected.mismatch_known) {
    FUZZ_CHECK(!value == expected.mismatch, "\"%s\": error 13 %s, expected %s", shown.c_str(),
               value ? "not raised" : "raised", expected.mismatch ? "13" : "a value");
  }
  if (size == 2) {
    FUZZ_CHECK(!value == TwoColumnsFail(text), "\"%s\": two columns", shown.c_str());
  }
  if (!value) return 0;
  FUZZ_CHECK(!std::isnan(*value), "\"%s\": NaN", shown.c_str());
  if (expected.value) {
    // Exact comparison, though -0.0 equals 0.0, so the sign of a zero is not checked.
    FUZZ_CHECK(*value == *expected.value, "\"%s\": %.17g, expected %.17g", shown.c_str(), *value,
               *expected.value);
  }
  FUZZ_CHECK(RoundToInt16(*value) == ReferenceRound(*value),
             "RoundToInt16(%.17g) = %d, expected %d", *value, RoundToInt16(*value),
             ReferenceRound(*value));
  return 0;
}
