// What a message makes of the bytes it shows: nothing that can drive a
// terminal gets through, and a backslash seen inside quotes is always an
// escape, so a DOS separator is never read as one.

#include <gtest/gtest.h>

#include <string>

#include "errors/quoted_text.h"
#include "errors/run_error.h"

namespace setupcnv {
namespace {

struct Case {
  std::string name;
  std::string bytes;
  std::string quoted;   // QuotedText
  std::string shown;    // ShownName
  std::string escaped;  // EscapedControls
};

TEST(NameEscapesTest, EscapeEveryByteThatCouldDriveATerminal) {
  const Case cases[] = {
      {"plain", "SETUP.TXT", "\"SETUP.TXT\"", "SETUP.TXT", "SETUP.TXT"},
      {"a host path with a space inside", "/home/al/my races", "\"/home/al/my races\"",
       "/home/al/my races", "/home/al/my races"},
      {"a DOS path", "\\x\\raceline.fil", "\"\\\\x\\\\raceline.fil\"", "\"\\\\x\\\\raceline.fil\"",
       "\\x\\raceline.fil"},
      {"a quote", "a\"b", "\"a\\\"b\"", "\"a\\\"b\"", "a\"b"},
      {"ESC and BEL that would retitle the window", "\x1B]0;owned\x07.txt",
       "\"\\x1B]0;owned\\x07.txt\"", "\"\\x1B]0;owned\\x07.txt\"", "\\x1B]0;owned\\x07.txt"},
      {"DEL", "a\x7F", "\"a\\x7F\"", "\"a\\x7F\"", "a\\x7F"},
      {"an 8-bit CSI",
       "a\x9B"
       "2J",
       "\"a\\x9B2J\"", "\"a\\x9B2J\"", "a\\x9B2J"},
      {"a C1 control in UTF-8",
       "a\xC2\x9B"
       "2J",
       "\"a\\xC2\\x9B2J\"", "\"a\\xC2\\x9B2J\"", "a\\xC2\\x9B2J"},
      {"a zero byte", std::string("a\0b", 3), "\"a\\x00b\"", "\"a\\x00b\"", "a\\x00b"},
      {"a trailing space the eye would miss", "setup.txt ", "\"setup.txt \"", "\"setup.txt \"",
       "setup.txt "},
      {"nothing at all", "", "\"\"", "\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedText(c.bytes), c.quoted);
    EXPECT_EQ(ShownName(c.bytes), c.shown);
    EXPECT_EQ(EscapedControls(c.bytes), c.escaped);
  }
}

// A part that forgot to show itself cannot put a raw byte on the line.
TEST(NameEscapesTest, DiagnosticLineEscapesWhatAPartLeftRaw) {
  const RunError error(error::kPathNotFound, {}, {"/tmp/\x1B[2J", "no \x07 here"});
  EXPECT_EQ(DiagnosticLine(error), "/tmp/\\x1B[2J: error 76 Path not found (no \\x07 here)");
}

}  // namespace
}  // namespace setupcnv
