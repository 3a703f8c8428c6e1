#pragma once
// NumericValue: the number a text begins with, read as the suite has always
// read its race-number columns. It never fails on what it cannot read (that
// gives 0); it fails only when a type suffix right after the number does not
// suit it, with error::kTypeMismatch.
//
// Choices where the reading rules say nothing:
// - A radix constant (&H, &O, &) is always a whole number, also when no digit
//   follows, and its value is its plain magnitude with its sign: &HFFFF is
//   65535, not -1. So "&@" and "&%" give 0 like any small whole number would.
// - A sign with no digit after it is not a whole number: "-%" fails, while a
//   text that reads nothing at all, like "%", gives 0.
// - Blanks after a decimal number count as part of it, so "5 %" tests the %.

#include <array>
#include <cstdint>
#include <string_view>

namespace setupcnv {

double NumericValue(std::string_view text);

// Nearest integer, an exact half to the even neighbour. Beyond the 16-bit range
// the result saturates; two race-number columns never get near it.
std::int16_t RoundToInt16(double value);

namespace plain_text {

inline constexpr std::uint8_t kOther = 0x80;

// Per byte: a digit's value, 0 for the one blank that NumericValue skips
// wherever it lies, kOther for the rest.
inline constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
  std::array<std::uint8_t, 256> values{};
  for (int byte = 0; byte < 256; ++byte)
    values[byte] = byte >= '0' && byte <= '9' ? byte - '0' : byte == ' ' ? 0 : kOther;
  return values;
}();

// What a second character makes of the first's value: a digit shifts it a
// place, a blank leaves it.
inline constexpr std::array<std::uint8_t, 256> kPlaceFactor = [] {
  std::array<std::uint8_t, 256> factors{};
  for (int byte = 0; byte < 256; ++byte) factors[byte] = byte >= '0' && byte <= '9' ? 10 : 1;
  return factors;
}();

}  // namespace plain_text

// RoundToInt16(NumericValue(text)) for the two-character texts that race-number
// columns nearly always hold: two digits, one digit and a blank on either side,
// or two blanks. Such a text is its digits, read at once; -1 stands for every
// other text, which only NumericValue can read.
constexpr int PlainTwoCharacterValue(char first, char second) {
  const unsigned high = plain_text::kDigitValue[static_cast<std::uint8_t>(first)];
  const unsigned low = plain_text::kDigitValue[static_cast<std::uint8_t>(second)];
  if (((high | low) & plain_text::kOther) != 0) return -1;
  return static_cast<int>(high * plain_text::kPlaceFactor[static_cast<std::uint8_t>(second)] + low);
}

}  // namespace setupcnv
