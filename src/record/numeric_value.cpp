#include "record/numeric_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "errors/run_error.h"

namespace setupcnv {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSign(char c) { return c == '+' || c == '-'; }
constexpr bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

constexpr unsigned DigitValue(char c) {
  if (IsDigit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return 99;
}

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

// Magnitudes only decide range tests, so once too big to matter they stick.
void Accumulate(std::uint64_t& magnitude, unsigned radix, unsigned digit) {
  magnitude = magnitude > (kSaturated - digit) / radix ? kSaturated : magnitude * radix + digit;
}

// What a type suffix needs to know about the number in front of it.
struct NumberForm {
  bool whole = true;  // no point, no exponent, and not a sign standing alone
  bool has_exponent = false;
  bool negative = false;
  std::uint64_t integer_part = 0;  // saturated
  std::uint32_t decimals = 0;      // the first four decimals, as ten-thousandths
  bool decimals_beyond_four = false;
};

bool FitsSigned(const NumberForm& form, std::uint64_t maximum) {
  return form.integer_part <= (form.negative ? maximum + 1 : maximum);
}

// A 64-bit count of ten-thousandths.
bool FitsFixedPoint(const NumberForm& form) {
  if (form.decimals_beyond_four || form.integer_part > kSaturated / 10000) return false;
  const std::uint64_t scaled = form.integer_part * 10000 + form.decimals;
  const std::uint64_t limit = std::uint64_t{1} << 63;
  return scaled <= (form.negative ? limit : limit - 1);
}

struct TypeSuffix {
  char mark;
  bool (*accepts)(const NumberForm&);
};

constexpr TypeSuffix kTypeSuffixes[] = {
    {'!', [](const NumberForm&) { return true; }},
    {'#', [](const NumberForm&) { return true; }},
    {'%', [](const NumberForm& form) { return form.whole && FitsSigned(form, 32767); }},
    {'&', [](const NumberForm& form) { return form.whole && FitsSigned(form, 2147483647); }},
    {'@', [](const NumberForm& form) { return !form.has_exponent && FitsFixedPoint(form); }},
};

void CheckTypeSuffix(std::string_view text, std::size_t next, const NumberForm& form) {
  if (next >= text.size()) return;
  for (const TypeSuffix& suffix : kTypeSuffixes) {
    if (suffix.mark == text[next]) {
      if (!suffix.accepts(form)) RaiseError(error::kTypeMismatch);
      return;
    }
  }
}

// &H hexadecimal, &O octal, and & followed by anything else octal from there.
double ReadRadixConstant(std::string_view text, std::size_t& at, NumberForm& form) {
  unsigned radix = 8;
  ++at;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    radix = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  if (at < text.size() && IsSign(text[at])) {
    form.negative = text[at] == '-';
    ++at;
  }
  double value = 0;
  for (; at < text.size(); ++at) {
    const unsigned digit = DigitValue(text[at]);
    if (digit >= radix) break;
    Accumulate(form.integer_part, radix, digit);
    value = value * radix + digit;
  }
  return form.negative ? -value : value;
}

void AddDecimalDigit(NumberForm& form, bool after_point, int& decimals_seen, unsigned digit) {
  if (!after_point) {
    Accumulate(form.integer_part, 10, digit);
  } else if (++decimals_seen <= 4) {
    static constexpr std::uint32_t kPlace[] = {1000, 100, 10, 1};
    form.decimals += digit * kPlace[decimals_seen - 1];
  } else if (digit != 0) {
    form.decimals_beyond_four = true;
  }
}

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// An exponent letter, then blanks, a sign and digits, with blanks between the
// digits too; each but the blanks goes onto `literal` (the letter as 'e').
// Returns the exponent, 0 when there is none. Past any text's length its size
// no longer matters: it only has to outweigh the mantissa's order.
long long ReadExponent(std::string_view text, std::size_t& at, NumberForm& form,
                       std::string& literal) {
  if (at >= text.size() || !IsExponentLetter(text[at])) return 0;
  form.has_exponent = true;
  literal.push_back('e');
  ++at;
  SkipBlanks(text, at);
  bool negative = false;
  if (at < text.size() && IsSign(text[at])) {
    negative = text[at] == '-';
    literal.push_back(text[at]);
    ++at;
  }
  long long exponent = 0;
  for (SkipBlanks(text, at); at < text.size() && IsDigit(text[at]); SkipBlanks(text, at)) {
    literal.push_back(text[at]);
    exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000'000LL);
    ++at;
  }
  return negative ? -exponent : exponent;
}

// The digits, point and exponent are gathered without their blanks into a
// literal that from_chars rounds. `order` is the power of ten just above the
// first significant digit, before the exponent: it tells an overflow from an
// underflow when from_chars finds the number out of range.
double ReadDecimal(std::string_view text, std::size_t& at, NumberForm& form) {
  const std::size_t size = text.size();
  bool has_sign = false;
  if (at < size && IsSign(text[at])) {
    has_sign = true;
    form.negative = text[at] == '-';
    ++at;
  }
  std::string literal;
  bool any_digit = false;
  bool significant = false;
  bool has_point = false;
  int decimals_seen = 0;
  long long order = 0;
  for (SkipBlanks(text, at); at < size; SkipBlanks(text, at)) {
    const char c = text[at];
    if (IsDigit(c)) {
      any_digit = true;
      significant = significant || c != '0';
      if (significant && !has_point) ++order;
      if (!significant && has_point) --order;
      AddDecimalDigit(form, has_point, decimals_seen, static_cast<unsigned>(c - '0'));
    } else if (c == '.' && !has_point) {
      has_point = true;
    } else {
      break;
    }
    literal.push_back(c);
    ++at;
  }
  const long long exponent = ReadExponent(text, at, form, literal);
  form.whole = !has_point && !form.has_exponent && !(has_sign && !any_digit);

  if (!significant) return form.negative ? -0.0 : 0.0;
  double value = 0;
  // A whole number such as a race number is its integer part, exactly.
  if (form.whole && form.integer_part <= kExactInDouble) {
    value = static_cast<double>(form.integer_part);
    return form.negative ? -value : value;
  }
  const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return form.negative ? -value : value;
}

// Digits and spaces alone, as a race number's two columns hold: blanks between
// digits are skipped and no suffix can follow, so the number is the digits.
// Taken up to as many digits as a double holds exactly.
std::optional<double> DigitsAndSpaces(std::string_view text) {
  if (text.size() > 15) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (IsDigit(c))
      value = value * 10 + static_cast<unsigned>(c - '0');
    else if (c != ' ')
      return std::nullopt;
  }
  return static_cast<double>(value);
}

}  // namespace

double NumericValue(std::string_view text) {
  if (const std::optional<double> plain = DigitsAndSpaces(text)) return *plain;
  std::size_t at = 0;
  SkipBlanks(text, at);
  NumberForm form;
  const double value = at < text.size() && text[at] == '&' ? ReadRadixConstant(text, at, form)
                                                           : ReadDecimal(text, at, form);
  CheckTypeSuffix(text, at, form);
  return value;
}

std::int16_t RoundToInt16(double value) {
  // Most values are whole already, and in range.
  if (value >= -32768.0 && value <= 32767.0) {
    const auto whole = static_cast<std::int16_t>(value);
    if (whole == value) return whole;
  }
  if (std::isnan(value)) return 0;
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1;
  if (rounded > 32767.0) return 32767;
  if (rounded < -32768.0) return -32768;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace setupcnv
