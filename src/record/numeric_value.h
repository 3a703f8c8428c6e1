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

#include <cstdint>
#include <string_view>

namespace setupcnv {

double NumericValue(std::string_view text);

// Nearest integer, an exact half to the even neighbour. Beyond the 16-bit range
// the result saturates; two race-number columns never get near it.
std::int16_t RoundToInt16(double value);

}  // namespace setupcnv
