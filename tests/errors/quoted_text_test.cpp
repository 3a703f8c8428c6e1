#include "errors/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace setupcnv {
namespace {

using namespace std::string_literals;

TEST(QuotedTextTest, QuotesTextAndEscapesWhatATerminalWouldActOnOrAnEyeMiss) {
  struct Case {
    std::string bytes;
    std::string quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"SETUP.TXT", R"("SETUP.TXT")"},
      {"-%", R"("-%")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      // A backslash is doubled, so "\raceline" cannot be taken for a carriage return.
      {R"(C:\tmp\raceline.fil)", R"("C:\\tmp\\raceline.fil")"},
      {"a\tb\r\n", R"("a\x09b\x0D\x0A")"},
      {"\x1B]0;owned\x07\x1B[2J", R"("\x1B]0;owned\x07\x1B[2J")"},
      {"\0\x1F "s, R"("\x00\x1F ")"},
      {"~\x7F", R"("~\x7F")"},
      {"caf\xC3\xA9 \x9B", R"("caf\xC3\xA9 \x9B")"},  // UTF-8, and a C1 byte
      {"\xFF", R"("\xFF")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedText(c.bytes), c.quoted) << c.quoted;
}

// Without the quotes a quote needs no escape; everything else is escaped as inside them.
TEST(QuotedTextTest, EscapedBytesAreItsEscapesWithoutTheQuotes) {
  struct Case {
    std::string bytes;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"SETUP.TXT", "SETUP.TXT"},
      {"say \"hi\"", "say \"hi\""},
      {R"(C:\tmp\"x)", R"(C:\\tmp\\"x)"},
      {"\x1B]0;owned\x07", R"(\x1B]0;owned\x07)"},
      {"\0\x7F\x9B\xFF"s, R"(\x00\x7F\x9B\xFF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedBytes(c.bytes), c.escaped) << c.escaped;
}

}  // namespace
}  // namespace setupcnv
