#include "errors/counted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace setupcnv {
namespace {

TEST(CountedTest, TheNounAgreesWithTheCount) {
  struct Case {
    std::int64_t count;
    std::string text;
  };
  const Case cases[] = {
      {0, "0 bytes"},   {1, "1 byte"},    {2, "2 bytes"},
      {11, "11 bytes"}, {21, "21 bytes"}, {INT64_C(4294967296), "4294967296 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Counted(c.count, "byte", "bytes"), c.text);
}

// The plural is given, not made: nouns of more than one word and irregular ones.
TEST(CountedTest, ThePluralIsTheOneGiven) {
  EXPECT_EQ(Counted(1, "line feed", "line feeds"), "1 line feed");
  EXPECT_EQ(Counted(3, "UTF-8 sequence", "UTF-8 sequences"), "3 UTF-8 sequences");
  EXPECT_EQ(Counted(2, "whole record", "whole records"), "2 whole records");
}

}  // namespace
}  // namespace setupcnv
