/*
 * Checks the reading of a number from the start of a text, and its rounding to 16 bits. Tables
 * pair texts with exact values or list texts that must raise a type mismatch, and a sweep over all
 * byte pairs fixes which two-column texts may fail. Text that is no number gives 0 and text after
 * a number is ignored; an error comes from a type suffix that does not suit what stands before it.
 */
#include "record/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using testing::RaisedError;

struct ValueCase {
  std::string_view text;
  double value;
};

// Two columns, as the race number is read.
constexpr ValueCase kTwoColumnCases[] = {
    {"12", 12},  {" 7", 7}, {"7 ", 7}, {"\t7", 7}, {"\n7", 7}, {"  ", 0}, {"", 0},
    {"-3", -3},  {"+5", 5}, {"5A", 5}, {"A5", 0},  {"&5", 5},  {"&7", 7}, {"&8", 0},
    {"&H", 0},   {"&O", 0}, {"&-", 0}, {"& ", 0},  {"&%", 0},  {"&&", 0}, {"&@", 0},
    {".5", 0.5}, {"5.", 5}, {".@", 0}, {"-@", 0},  {"+@", 0},  {"1%", 1}, {"1&", 1},
    {"1@", 1},   {"1!", 1}, {"1#", 1}, {"-!", 0},  {"E!", 0},  {"E5", 0}, {"D5", 0},
    {"%5", 0},   {"@5", 0}, {"- ", 0}, {"99", 99}, {"-9", -9}, {"5-", 5}, {"--", 0},
};

// Blanks between digits are skipped, so " 1 2" is 12. Reading stops at the first character that
// does not fit: "&178" is octal 17, or 15, because 8 is no octal digit, and in "1x%" the x hides
// the suffix. A size beyond a double's range becomes infinity or 0 without an error.
constexpr ValueCase kLongerCases[] = {
    {"&HFF", 255},
    {"&hff", 255},
    {"&O17", 15},
    {"&o17", 15},
    {"&17", 15},
    {"&178", 15},
    {"&H1G", 1},
    {"&-7", -7},
    {"&H-F", -15},
    {"&H+F", 15},
    {"&H7FFF%", 32767},
    {"&H80000000", 2147483648.0},
    {" 1 2", 12},
    {"00123456789 012345", 123456789012345.0},
    {" 1234567890123456", 1234567890123456.0},
    {"- 5", -5},
    {"1 E 2", 100},
    {"5 .5", 5.5},
    {"1.5", 1.5},
    {"0.1", 0.1},
    {"123.456", 123.456},
    {"1E2", 100},
    {"1D2", 100},
    {"1e-2", 0.01},
    {"1.5E+1", 15},
    {"1E", 1},
    {"1.2.3", 1.2},
    {"1E2E3", 100},
    {"1x%", 1},
    {"5 %", 5},
    {"32767%", 32767},
    {"-32768%", -32768},
    {"2147483647&", 2147483647},
    {"-2147483648&", -2147483648.0},
    {"1.2345@", 1.2345},
    {"1.23450@", 1.2345},
    {"922337203685477.5807@", 922337203685477.5807},
    {"-922337203685477.5808@", -922337203685477.5808},
    {"1.5!", 1.5},
    {"1E300#", 1e300},
    {"12345678901234567890123", 12345678901234567890123.0},
    {"0.000000000000000000000000001", 1e-27},
    {"1e400", INFINITY},
    {"1e-400", 0},
    {"100000000000000000000000e-420", 0},
    {"0.00000000000000000000000001e400", INFINITY},
};

// The limits are those of the suffix's type: % takes whole numbers from -32768 to 32767, & the
// 32-bit range, and @ four decimal places. &HFFFF% fails because the digits count as 65535, not as
// -1.
constexpr std::string_view kTypeMismatchTexts[] = {
    // Every failing two-column text.
    "-%", "+%", "-&", "+&", ".%", ".&", "E%", "e%", "D%", "d%", "E&", "e&", "D&", "d&", "E@", "e@",
    "D@", "d@",
    // Longer texts: a suffix that does not suit its number.
    "32768%", "-32769%", "2147483648&", "-2147483649&", "1.5%", "1.5&", "1E2%", "1E2&", "1E2@",
    "1.23456@", "922337203685477.5808@", "&HFFFF%", "- %", "1 E%"};

TEST(NumericValue, ReadsEachForm) {
  // Spans give the two arrays, of different lengths, one type to loop over.
  for (const auto cases :
       {std::span<const ValueCase>(kTwoColumnCases), std::span<const ValueCase>(kLongerCases)}) {
    for (const ValueCase& c : cases) {
      // The comparison is exact, so "0.1" must give the very double that the literal 0.1 gives.
      EXPECT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
    }
  }
}

TEST(NumericValue, UnsuitableTypeSuffixIsTypeMismatch) {
  for (const std::string_view text : kTypeMismatchTexts) {
    // RaisedError returns the error's number, or 0 when nothing was raised.
    EXPECT_EQ(RaisedError([&] { NumericValue(text); }), error::kTypeMismatch) << '"' << text << '"';
  }
}

// Over every pair of bytes: the two-column texts that fail are exactly a point,
// a sign or an exponent letter before % or &, and an exponent letter before @;
// and whatever does not fail rounds to -9..99.
TEST(NumericValue, TwoColumnsFailOnlyWhereExpected) {
  const auto opens_badly = [](char c) {
    return c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e' || c == 'D' || c == 'd';
  };
  const auto is_exponent = [](char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; };
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      const char a = text[0];
      const char b = text[1];
      // A sign or a point before @ reads as 0, as "-@" does in the table, so just the exponent
      // letters fail there.
      const bool fails = (opens_badly(a) && (b == '%' || b == '&')) || (is_exponent(a) && b == '@');
      const int error = RaisedError([&] { NumericValue(text); });
      // The local variable does not hide the namespace of the same name here: a name before :: is
      // looked up among namespaces and types alone.
      ASSERT_EQ(error, fails ? error::kTypeMismatch : 0) << first << ' ' << second;
      if (!fails) {
        const int rounded = RoundToInt16(NumericValue(text));
        ASSERT_TRUE(rounded >= -9 && rounded <= 99) << first << ' ' << second;
      }
    }
  }
}

// A number's size is its digits' places and its exponent together, however
// long the text: many leading zeros can be outweighed by a larger exponent.
TEST(NumericValue, LongTextsKeepTheirSize) {
  const std::string zeros(100005, '0');
  EXPECT_EQ(NumericValue("0." + zeros + "1e200000"), INFINITY);
  // The 1 stands in decimal place 100006, so the exponent 100005 leaves 10 to the power -1.
  // Limiting the exponent or the count of zeros too early would turn this into 0 or infinity.
  EXPECT_EQ(NumericValue("0." + zeros + "1e100005"), 0.1);
  EXPECT_EQ(NumericValue("1" + zeros + "e-200000"), 0);
  // Here 100005 places less 100000 leave 10 to the power 5.
  EXPECT_EQ(NumericValue("1" + zeros + "e-100000"), 1e5);
}

TEST(RoundToInt16, HalfGoesToEvenNeighbour) {
  constexpr struct {
    double value;
    int rounded;
  } kCases[] = {{0.4, 0},         {0.5, 0},         {0.6, 1},       {1.5, 2},
                {2.5, 2},         {3.5, 4},         {-0.5, 0},      {-1.5, -2},
                {-2.5, -2},       {-2.6, -3},       {99, 99},       {-9, -9},
                {32767, 32767},   {-32768, -32768}, {40000, 32767}, {-40000, -32768},
                {INFINITY, 32767}};
  // 2.5 goes down to 2 and 3.5 up to 4. Values outside the 16-bit range stop at its nearest end,
  // infinity included, instead of wrapping.
  for (const auto& c : kCases) EXPECT_EQ(RoundToInt16(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace setupcnv
