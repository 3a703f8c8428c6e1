// What a message makes of the bytes it shows: nothing that can drive a
// terminal gets through, a backslash seen inside quotes is always an escape (so
// a DOS separator is never read as one), and a name is shown as `ls` shows it
// wherever that is safe.

#include "errors/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace setupcnv {
namespace {

using namespace std::string_literals;

constexpr auto kAscii = OutputCharset::kAscii;
constexpr auto kUtf8 = OutputCharset::kUtf8;

struct Case {
  std::string name;
  std::string bytes;
  std::string quoted_bytes;   // kQuotedBytes, whatever the output's charset
  std::string bytes_escaped;  // kBytes, whatever the output's charset
  std::string name_ascii;     // kName to an ASCII output
  std::string name_utf8;      // kName to a UTF-8 output
};

TEST(EscapeTest, EveryStyleEscapesWhatCouldDriveATerminal) {
  const Case cases[] = {
      {"plain", "SETUP.TXT", R"("SETUP.TXT")", "SETUP.TXT", "SETUP.TXT", "SETUP.TXT"},
      {"a setup line's columns", "-%", R"("-%")", "-%", "-%", "-%"},
      {"a host path with a space inside", "/home/al/my races", R"("/home/al/my races")",
       "/home/al/my races", "/home/al/my races", "/home/al/my races"},
      // A backslash is doubled, so "\raceline" cannot be taken for a carriage return.
      {"a DOS path", R"(\x\raceline.fil)", R"("\\x\\raceline.fil")", R"(\\x\\raceline.fil)",
       R"("\\x\\raceline.fil")", R"("\\x\\raceline.fil")"},
      {"a quote", "say \"hi\"", R"("say \"hi\"")", "say \"hi\"", R"("say \"hi\"")",
       R"("say \"hi\"")"},
      {"ESC and BEL that would retitle the window", "\x1B]0;owned\x07.txt",
       R"("\x1B]0;owned\x07.txt")", R"(\x1B]0;owned\x07.txt)", R"("\x1B]0;owned\x07.txt")",
       R"("\x1B]0;owned\x07.txt")"},
      {"tab and line ends", "a\tb\r\n", R"("a\x09b\x0D\x0A")", R"(a\x09b\x0D\x0A)",
       R"("a\x09b\x0D\x0A")", R"("a\x09b\x0D\x0A")"},
      {"zero byte, unit separator", "\0\x1F "s, R"("\x00\x1F ")", R"(\x00\x1F )", R"("\x00\x1F ")",
       R"("\x00\x1F ")"},
      {"DEL", "~\x7F", R"("~\x7F")", R"(~\x7F)", R"("~\x7F")", R"("~\x7F")"},
      {"an 8-bit CSI",
       "a\x9B"
       "2J",
       R"("a\x9B2J")", R"(a\x9B2J)", R"("a\x9B2J")", R"("a\x9B2J")"},
      // U+009B, a C1 control written in valid UTF-8, is a CSI to a UTF-8 terminal.
      {"a C1 control in UTF-8",
       "a\xC2\x9B"
       "2J",
       R"("a\xC2\x9B2J")", R"(a\xC2\x9B2J)", R"("a\xC2\x9B2J")", R"("a\xC2\x9B2J")"},
      {"a UTF-8 name", "caf\xC3\xA9.txt", R"("caf\xC3\xA9.txt")", R"(caf\xC3\xA9.txt)",
       R"("caf\xC3\xA9.txt")", "caf\xC3\xA9.txt"},
      {"a UTF-8 name with a control", "caf\xC3\xA9\x07", R"("caf\xC3\xA9\x07")",
       R"(caf\xC3\xA9\x07)", R"("caf\xC3\xA9\x07")", "\"caf\xC3\xA9\\x07\""},
      {"a Latin-1 name", "caf\xE9", R"("caf\xE9")", R"(caf\xE9)", R"("caf\xE9")", R"("caf\xE9")"},
      {"a sequence cut short", "\xE2\x94", R"("\xE2\x94")", R"(\xE2\x94)", R"("\xE2\x94")",
       R"("\xE2\x94")"},
      {"a trailing space the eye would miss", "setup.txt ", R"("setup.txt ")", "setup.txt ",
       R"("setup.txt ")", R"("setup.txt ")"},
      {"nothing at all", "", R"("")", "", R"("")", R"("")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const OutputCharset charset : {kAscii, kUtf8}) {
      EXPECT_EQ(Escape(c.bytes, EscapeStyle::kQuotedBytes, charset), c.quoted_bytes);
      EXPECT_EQ(Escape(c.bytes, EscapeStyle::kBytes, charset), c.bytes_escaped);
    }
    EXPECT_EQ(Escape(c.bytes, EscapeStyle::kName, kAscii), c.name_ascii);
    EXPECT_EQ(Escape(c.bytes, EscapeStyle::kName, kUtf8), c.name_utf8);
  }
}

// A text without quotes: a quote stays, a backslash is doubled, and characters
// pass only where the output reads them as characters.
TEST(EscapeTest, TextKeepsTheOutputsCharactersAndEscapesTheRest) {
  struct TextCase {
    std::string bytes;
    std::string ascii;
    std::string utf8;
  };
  const TextCase cases[] = {
      {"extra \"x\"", "extra \"x\"", "extra \"x\""},
      {R"(a\b)", R"(a\\b)", R"(a\\b)"},
      {"caf\xC3\xA9", R"(caf\xC3\xA9)", "caf\xC3\xA9"},
      {"\xE2\x94\x80\xF0\x9F\x8F\x81", R"(\xE2\x94\x80\xF0\x9F\x8F\x81)",
       "\xE2\x94\x80\xF0\x9F\x8F\x81"},
      {"\xC2\x85\xC2\xA0", R"(\xC2\x85\xC2\xA0)", "\\xC2\\x85\xC2\xA0"},  // NEL, then NBSP
      {"\xC0\xAF", R"(\xC0\xAF)", R"(\xC0\xAF)"},                         // an overlong "/"
      {"\xED\xA0\x80", R"(\xED\xA0\x80)", R"(\xED\xA0\x80)"},             // a surrogate
      {"\x1B[2J", R"(\x1B[2J)", R"(\x1B[2J)"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Escape(c.bytes, EscapeStyle::kText, kAscii), c.ascii) << c.ascii;
    EXPECT_EQ(Escape(c.bytes, EscapeStyle::kText, kUtf8), c.utf8) << c.ascii;
  }
}

}  // namespace
}  // namespace setupcnv
