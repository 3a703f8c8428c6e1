#include "process/process_end.h"

#include <gtest/gtest.h>

#include <regex>

namespace setupcnv {
namespace {

TEST(FatalReportTest, SpellsEveryPieceInOrder) {
  struct Case {
    int number;
    const char* text;
  };
  for (const Case& c : {Case{53, "File not found"}, Case{75, "Path/File access error"},
                        Case{5, "Illegal function call"}, Case{99, "Unprintable error"},
                        Case{0, "Unprintable error"}}) {
    EXPECT_EQ(FatalReport(c.number, {0x1A2B, 0x00C4}),
              std::string("\r\n") + c.text +
                  " in line No line number in module SETUPCNV at address 1A2B:00C4\r\n");
  }
}

TEST(FatalReportTest, AddressNamesTheRaisingStatementTheSameWayEveryTime) {
  auto raise_here = [] {
    try {
      RaiseError(error::kFileNotFound);
    } catch (const RunError& error) {
      return error.location();
    }
    return ErrorLocation{};
  };
  ErrorLocation first = raise_here();
  ErrorLocation second = raise_here();
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(first.offset, second.offset);
  EXPECT_EQ(first.offset, 27);  // the line of the RaiseError above
  std::string report = FatalReport(53, first);
  EXPECT_TRUE(std::regex_search(report, std::regex("at address [0-9A-F]{4}:001B\r\n$"))) << report;
}

TEST(ErrorTextTest, KnownNumbersHaveTheirTextsAndOthersNone) {
  EXPECT_EQ(ErrorText(62), "Input past end of file");
  EXPECT_EQ(ErrorText(61), "Disk full");
  EXPECT_EQ(ErrorText(13), "Type mismatch");
  EXPECT_EQ(ErrorText(1), "");
}

}  // namespace
}  // namespace setupcnv
