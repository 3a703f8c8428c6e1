// rsdump run as a user would: on files written here byte by byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "support/scratch_directory.h"
#include "tools/tool_run.h"

namespace setupcnv {
namespace {

using namespace std::string_literals;

using Result = testing::ToolResult;

class RsdumpTest : public ::testing::Test {
 protected:
  // The file's path, for the command line.
  std::string Write(std::string_view name, std::string_view bytes) {
    dir_.Write(name, bytes);
    return dir_.HostPath(name);
  }

  Result Run(const std::string& arguments) { return testing::RunTool(dir_, "rsdump", arguments); }

  ::setupcnv::testing::ScratchDirectory dir_;
};

const std::string kBlankName(20, ' ');
const std::string kTail = std::string(9, ' ') + std::string(30, '\0');

// A quote and a comma for the CSV quoting, PC characters, a backslash and a
// control byte for the escapes.
const std::string kFirst =
    "Newmkt 8  "
    "A b2Y "
    "SMITH, JOHN         "
    "O\"BRIEN             "
    "\x80\xE9\\X                "
    "\x01"
    "                   " +
    kBlankName + kBlankName + kBlankName + kBlankName + kBlankName + kTail + "\x0C\x00"s +
    "\x00\x00"s + "\xFE\xFF"s + std::string(12, '\0');
const std::string kSecond =
    "Ascot     "
    "  12X " +
    std::string(9 * 20, ' ') + kTail + "\xFD\xFF"s + "\x00\x00"s + "\xCC\x07"s +
    std::string(12, '\0');

// Code page 437 glyphs of the PC characters in kFirst, in UTF-8.
const std::string kPcCharacters = "\u00C7\u0398\\X";  // 0x80 0xE9 backslash X
const std::string kSmiley = "\u263A";                 // 0x01

// The listings that are the same on every terminal, as a table of options and output.
TEST_F(RsdumpTest, ListsRecordsInEachFormat) {
  ASSERT_EQ(kFirst.size(), 253u);
  ASSERT_EQ(kSecond.size(), 253u);
  const std::string path = Write("racesetu.fil", kFirst + kSecond);
  const std::string heading =
      "Record,RaceLabel,LineCode1,LineCode2,ConfigCode,Name1,Name2,Name3,Name4,Name5,Name6,"
      "Name7,Name8,Name9,NameMarks,RaceNumber,ZeroWord,SetupStamp\n";
  const std::string blank = "\"" + kBlankName + "\"";
  const std::string marks = "\"" + std::string(9, ' ') + "\"";
  struct Case {
    std::string options;
    std::string out;
  };
  const Case cases[] = {
      // Blocks: numbered, the codes on one line, three names a line, then the count.
      {"",
       "Record 1  Newmkt 8    race  12  line A  b2  config Y   stamp  -2\n"
       "  1 SMITH, JOHN           2 O\"BRIEN               3 " +
           kPcCharacters +
           "\n"
           "  4 " +
           kSmiley +
           "                     5                       6\n"
           "  7                       8                       9\n"
           "\n"
           "Record 2  Ascot       race  -3  line    12  config X   stamp 1996\n"
           "  1                       2                       3\n"
           "  4                       5                       6\n"
           "  7                       8                       9\n"
           "\n"
           "2 records\n"},
      // CSV without the blanks that pad the texts, quoted only where CSV needs it.
      {"--csv", heading + "1,Newmkt 8,A,b2,Y,\"SMITH, JOHN\",\"O\"\"BRIEN\"," + kPcCharacters +
                    "," + kSmiley +
                    ",,,,,,,12,0,-2\n"
                    "2,Ascot,,12,X,,,,,,,,,,,-3,0,1996\n"},
      // Raw CSV keeps every byte; blanks at the ends are quoted.
      {"--csv --raw",
       heading +
           "1,\"Newmkt 8  \",\"A \",b2,\"Y \",\"SMITH, JOHN         \","
           "\"O\"\"BRIEN             \",\"\x80\xE9\\X                \","
           "\"\x01                   \"," +
           blank + "," + blank + "," + blank + "," + blank + "," + blank + "," + marks +
           ",12,0,-2\n"
           "2,\"Ascot     \",\"  \",12,\"X \"," +
           blank + "," + blank + "," + blank + "," + blank + "," + blank + "," + blank + "," +
           blank + "," + blank + "," + blank + "," + marks + ",-3,0,1996\n"},
      // JSON Lines: every field but the zero fills, in record order.
      {"--json",
       "{\"Record\":1,\"RaceLabel\":\"Newmkt 8\",\"LineCode1\":\"A\",\"LineCode2\":\"b2\","
       "\"ConfigCode\":\"Y\",\"Name1\":\"SMITH, JOHN\",\"Name2\":\"O\\\"BRIEN\",\"Name3\":\"" +
           std::string("\u00C7\u0398\\\\X") + "\",\"Name4\":\"" + kSmiley +
           "\",\"Name5\":\"\",\"Name6\":\"\",\"Name7\":\"\",\"Name8\":\"\",\"Name9\":\"\","
           "\"NameMarks\":\"\",\"RaceNumber\":12,\"ZeroWord\":0,\"SetupStamp\":-2}\n"
           "{\"Record\":2,\"RaceLabel\":\"Ascot\",\"LineCode1\":\"\",\"LineCode2\":\"12\","
           "\"ConfigCode\":\"X\",\"Name1\":\"\",\"Name2\":\"\",\"Name3\":\"\",\"Name4\":\"\","
           "\"Name5\":\"\",\"Name6\":\"\",\"Name7\":\"\",\"Name8\":\"\",\"Name9\":\"\","
           "\"NameMarks\":\"\",\"RaceNumber\":-3,\"ZeroWord\":0,\"SetupStamp\":1996}\n"},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.options + " " + path);
    EXPECT_EQ(result.exit_code, 0) << c.options << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.options;
    EXPECT_EQ(result.err, "") << c.options;
  }
}

// Raw JSON gives each byte as the code point of the same number, padding included.
TEST_F(RsdumpTest, RawJsonKeepsEveryByte) {
  const Result result = Run("--raw --json " + Write("racesetu.fil", kFirst));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("\"RaceLabel\":\"Newmkt 8  \","), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"Name3\":\"\\u0080\\u00e9\\\\X                \","),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\"Name4\":\"\\u0001                   \","), std::string::npos);
  EXPECT_NE(result.out.find("\"NameMarks\":\"         \","), std::string::npos);
}

// The widest record there can be: no blank anywhere, numbers at their longest.
TEST_F(RsdumpTest, BlocksFitEightyColumns) {
  std::string records;
  for (int i = 0; i < 12; ++i) records += std::string(253, '\xB2');
  const Result result = Run(Write("racesetu.fil", records));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines) {
    const std::string_view line(result.out.data() + start, end - start);
    // Columns are code points: UTF-8 continuation bytes take none.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(columns, 80) << line;
  }
  EXPECT_EQ(lines, 12 * 5 + 1);
  std::string label;
  for (int i = 0; i < 10; ++i) label += "\u2593";  // 0xB2
  EXPECT_NE(result.out.find("Record 12  " + label + "  race -19790  line "), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - 11), "12 records\n");
}

// The count that ends a listing and the counts of the warning agree with their nouns.
TEST_F(RsdumpTest, CountsAgreeWithTheirNouns) {
  struct Case {
    std::string bytes;
    std::string ending;
    std::string warning;
  };
  const Case cases[] = {
      {"", "0 records\n", ""},
      {kFirst, "1 record\n", ""},
      {kFirst + kSecond, "2 records\n", ""},
      {"x", "0 records\n", "ends in 1 byte of an incomplete record, after 0 whole records\n"},
      {kFirst + "xy", "1 record\n",
       "ends in 2 bytes of an incomplete record, after 1 whole record\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending + c.warning);
    const std::string path = Write("racesetu.fil", c.bytes);
    const Result result = Run(path);
    ASSERT_GE(result.out.size(), c.ending.size());
    EXPECT_EQ(result.out.substr(result.out.size() - c.ending.size()), c.ending);
    EXPECT_EQ(result.err, c.warning.empty() ? "" : "rsdump: " + path + ": " + c.warning);
  }
}

TEST_F(RsdumpTest, ListsWholeRecordsThenReportsAnIncompleteTail) {
  const std::string path = Write("racesetu.fil", kFirst + kSecond + std::string(100, 'x'));
  for (const std::string_view options : {"", "--wide", "--csv", "--json"}) {
    const Result result = Run(std::string(options).append(" ").append(path));
    EXPECT_EQ(result.exit_code, 1) << options;
    EXPECT_NE(result.out.find("Newmkt 8"), std::string::npos) << options;
    EXPECT_NE(result.out.find("Ascot"), std::string::npos) << options;
    EXPECT_NE(result.err.find("ends in 100 bytes of an incomplete record, after 2 whole records"),
              std::string::npos)
        << options << ": " << result.err;
  }
  const Result result = Run("--wide " + path);
  EXPECT_EQ(result.out.find("Record  RaceLabel"), result.out.find("Record"));
  EXPECT_NE(result.out.find("SMITH, JOHN"), std::string::npos);
  EXPECT_NE(result.out.find(kPcCharacters), std::string::npos);
  EXPECT_NE(result.out.find("1996"), std::string::npos);
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4);
  EXPECT_EQ(result.out.substr(result.out.size() - 10), "2 records\n");
}

TEST_F(RsdumpTest, HelpListsEveryOptionAndExitCode) {
  const Result result = Run("--help");
  EXPECT_EQ(result.exit_code, 0);
  for (const char* text : {"Usage: rsdump", "--wide", "--csv", "--json", "--raw", "--help",
                           "code page 437", "\n  0 ", "\n  1 ", "\n  2 "}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(result.err, "");
  // One listing at a time.
  EXPECT_EQ(Run("--csv --json " + Write("racesetu.fil", kFirst)).exit_code, 2);
}

TEST_F(RsdumpTest, MissingFileAndUsageErrors) {
  const Result missing = Run(dir_.HostPath("nothere"));
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find(dir_.HostPath("nothere")), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  const std::string path = Write("racesetu.fil", kFirst);
  for (const std::string& arguments :
       {""s, "--tsv " + path, std::string(path).append(" ").append(path)}) {
    const Result usage = Run(arguments);
    EXPECT_EQ(usage.exit_code, 2) << arguments;
    EXPECT_EQ(usage.err.rfind("rsdump: ", 0), 0u) << arguments;
    EXPECT_TRUE(usage.err.ends_with("\nTry 'rsdump --help' for more information.\n")) << usage.err;
  }
}

}  // namespace
}  // namespace setupcnv
