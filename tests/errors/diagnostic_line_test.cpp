/*
 * Checks the one-line text made from a RunError. The first test hands over number and context
 * directly; the second goes through RaiseError inside an open ErrorScope, so that the scope's text
 * must reach the line by way of the error itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "errors/error_scope.h"
#include "errors/run_error.h"

namespace setupcnv {
namespace {

TEST(DiagnosticLineTest, SaysWhereTheNumberItsTextAndTheHostsReasonAsFarAsKnown) {
  struct Case {
    int number;
    ErrorContext context;
    std::string line;
  };
  // The context is filled by position: the place first, the host's reason second, the look-up's
  // remark fourth. The third is passed as "" just to reach the fourth. Each absent part takes its
  // punctuation with it.
  const Case cases[] = {
      {error::kTypeMismatch, {}, ""},  // nothing to add to the error line
      {error::kTypeMismatch,
       {"SETUP.TXT:3: columns 229-230 (race number) \"-%\"", ""},
       "SETUP.TXT:3: columns 229-230 (race number) \"-%\": error 13 Type mismatch"},
      {error::kPathFileAccessError,
       {"/tmp/sc1/fwconfig.sys", "Permission denied"},
       "/tmp/sc1/fwconfig.sys: error 75 Path/File access error (Permission denied)"},
      {error::kFileNotFound,
       {"", "No such file or directory"},
       "error 53 File not found (No such file or directory)"},
      {99, {"RACESETU.FIL", ""}, "RACESETU.FIL: error 99"},  // a number without a text
      // What the name's look-up adds stands beside the host's reason, or alone.
      {error::kPathNotFound,
       {"/tmp/nod\\x82/a.txt", "No such file or directory", "", "0x82 has no form"},
       "/tmp/nod\\x82/a.txt: error 76 Path not found (No such file or directory; 0x82 has no "
       "form)"},
      {error::kFileNotFound,
       {"", "", "", "0x82 has no form"},
       "error 53 File not found (0x82 has no form)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DiagnosticLine(RunError(c.number, {}, c.context)), c.line);
  }
}

TEST(DiagnosticLineTest, NamesTheScopesAnErrorWasRaisedIn) {
  ErrorScope line([] { return std::string("SETUP.TXT:5"); });
  try {
    RaiseError(error::kTypeMismatch, {"columns 229-230 (race number) \"e&\"", ""});
  } catch (const RunError& error) {
    EXPECT_EQ(DiagnosticLine(error),
              "SETUP.TXT:5: columns 229-230 (race number) \"e&\": error 13 Type mismatch");
    return;
  }
  // Reached only if RaiseError returns, since the handler leaves the test; without it a missing
  // error would pass unnoticed.
  ADD_FAILURE() << "nothing raised";
}

}  // namespace
}  // namespace setupcnv
