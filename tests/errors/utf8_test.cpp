#include "errors/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/case_name.h"

namespace setupcnv {
namespace {

TEST(Utf8Test, TakesWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    std::size_t length;
    char32_t code_point;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA9x", 2, 0xE9},  // what follows the sequence is not its business
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE2\x94\x80", 3, 0x2500},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      // Refused: overlong forms, surrogates, past U+10FFFF, lone continuations,
      // lead bytes that start nothing, and sequences cut short or broken.
      {"\xC0\x80", 0, 0},
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xED\xA0\x80", 0, 0},
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\x80", 0, 0},
      {"\xC3", 0, 0},
      {"\xE2\x94", 0, 0},
      {"\xE2\x94(", 0, 0},
      {"\xF0\x9F\x8F(", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::CaseName(c.bytes));
    const Utf8Character character = Utf8CharacterAt(c.bytes);
    EXPECT_EQ(character.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(static_cast<std::uint32_t>(character.code_point), c.code_point);
    }
  }
}

}  // namespace
}  // namespace setupcnv
