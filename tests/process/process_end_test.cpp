/*
 * Checks the text and the address printed when a run ends with an error. In the address tests a
 * lambda raises, LocationOf catches the RunError and takes its location, and FatalReport prints
 * that as segment and offset. The segment goes with the source file and the offset with the
 * statement inside it, so the tests compare both between raises and between files.
 */
#include "process/process_end.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "errors/run_error.h"

namespace setupcnv {
namespace {

TEST(FatalReportTest, SpellsEveryPieceInOrder) {
  struct Case {
    int number;
    const char* text;
  };
  // 99 and 0 share one fallback text. The address keeps its leading zeros: offset 0x00C4 must
  // print as 00C4.
  for (const Case& c : {Case{53, "File not found"}, Case{75, "Path/File access error"},
                        Case{5, "Illegal function call"}, Case{99, "Unprintable error"},
                        Case{0, "Unprintable error"}}) {
    EXPECT_EQ(FatalReport(c.number, {0x1A2B, 0x00C4}),
              std::string("\r\n") + c.text +
                  " in line No line number in module SETUPCNV at address 1A2B:00C4\r\n");
  }
}

// Where `raise` raised its error.
template <typename Raise>
ErrorLocation LocationOf(Raise raise) {
  // With nothing raised, the failure is recorded and a default location goes back, so the calling
  // test still runs to its end.
  try {
    raise();
  } catch (const RunError& error) {
    return error.location();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(FatalReportTest, AddressNamesTheRaisingStatementTheSameWayEveryTime) {
  auto one_statement = [] { RaiseError(error::kFileNotFound); };
  auto another_statement = [] { RaiseError(error::kFileNotFound); };
  const ErrorLocation first = LocationOf(one_statement);
  const ErrorLocation second = LocationOf(one_statement);
  const ErrorLocation other = LocationOf(another_statement);
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(first.offset, second.offset);
  // Another statement of the same file: the same segment, another offset.
  EXPECT_EQ(other.segment, first.segment);
  EXPECT_NE(other.offset, first.offset);

  // The report shows the address it was given, four hexadecimal digits and four.
  std::array<char, 10> address{};
  // Four digits, a colon and four digits make nine characters, which with the closing zero fill
  // the ten bytes exactly.
  std::snprintf(address.data(), address.size(), "%04X:%04X", unsigned{first.segment},
                unsigned{first.offset});
  const std::string report = FatalReport(53, first);
  EXPECT_TRUE(report.ends_with(std::string(" at address ") + address.data() + "\r\n")) << report;
  EXPECT_NE(FatalReport(53, other), report);
}

TEST(FatalReportTest, AddressDependsOnTheProjectFileNotOnWhereTheTreeLies) {
  // Adjacent literals join at compile time, so SETUPCNV_SOURCE_ROOT has to expand to a string
  // literal for this to build.
  const ErrorLocation checked_out =
      ErrorLocation::Of({SETUPCNV_SOURCE_ROOT "src/files/dos_name.cpp", 40});
  const ErrorLocation relative = ErrorLocation::Of({"src/files/dos_name.cpp", 40});
  EXPECT_EQ(checked_out.segment, relative.segment);
  EXPECT_EQ(checked_out.offset, relative.offset);
  EXPECT_NE(ErrorLocation::Of({"src/files/text_reader.cpp", 40}).segment, relative.segment);
}

TEST(ErrorTextTest, KnownNumbersHaveTheirTextsAndOthersNone) {
  EXPECT_EQ(ErrorText(62), "Input past end of file");
  EXPECT_EQ(ErrorText(61), "Disk full");
  EXPECT_EQ(ErrorText(13), "Type mismatch");
  EXPECT_EQ(ErrorText(1), "");
}

}  // namespace
}  // namespace setupcnv
