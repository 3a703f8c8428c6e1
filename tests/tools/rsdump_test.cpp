// rsdump run as a user would: on files written here byte by byte.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Result {
  int exit_code;
  std::string out;
  std::string err;
};

class RsdumpTest : public ::testing::Test {
 protected:
  // The file's path, for the command line.
  std::string Write(std::string_view name, std::string_view bytes) {
    dir_.Write(name, bytes);
    return dir_.HostPath(name);
  }

  Result Run(const std::string& arguments) {
    const std::string binary = SETUPCNV_BINARY_DIR "/tools/rsdump";
    if (!fs::exists(binary)) ADD_FAILURE() << binary << " is not built";
    const std::string command =
        binary + " " + arguments + " >" + dir_.HostPath("out") + " 2>" + dir_.HostPath("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.Read("out"), dir_.Read("err")};
  }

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

TEST_F(RsdumpTest, ListsRecordsAsCsv) {
  ASSERT_EQ(kFirst.size(), 253u);
  ASSERT_EQ(kSecond.size(), 253u);
  const Result result = Run("--csv " + Write("racesetu.fil", kFirst + kSecond));
  const std::string blank = "\"" + kBlankName + "\"";
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Record,RaceLabel,RaceNumber,LineCode1,LineCode2,ConfigCode,Name1,Name2,Name3,Name4,"
            "Name5,Name6,Name7,Name8,Name9,SetupStamp\n"
            "1,\"Newmkt 8  \",12,\"A \",b2,\"Y \",\"SMITH, JOHN         \","
            "\"O\"\"BRIEN             \",\"\\x80\\xE9\\\\X                \","
            "\"\\x01                   \"," +
                blank + "," + blank + "," + blank + "," + blank + "," + blank +
                ",-2\n"
                "2,\"Ascot     \",-3,\"  \",12,\"X \"," +
                blank + "," + blank + "," + blank + "," + blank + "," + blank + "," + blank + "," +
                blank + "," + blank + "," + blank + ",1996\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(RsdumpTest, ListsWholeRecordsThenReportsAnIncompleteTail) {
  const std::string path = Write("racesetu.fil", kFirst + kSecond + std::string(100, 'x'));
  const Result result = Run(path);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out.find("Record  RaceLabel"), result.out.find("Record"));
  EXPECT_NE(result.out.find("Newmkt 8"), std::string::npos);
  EXPECT_NE(result.out.find("SMITH, JOHN"), std::string::npos);
  EXPECT_NE(result.out.find("\\x80\\xE9\\\\X"), std::string::npos);
  EXPECT_NE(result.out.find("Ascot"), std::string::npos);
  EXPECT_NE(result.out.find("1996"), std::string::npos);
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3);
  EXPECT_NE(result.err.find("100 bytes of an incomplete record"), std::string::npos) << result.err;
}

TEST_F(RsdumpTest, MissingFileAndUsageErrors) {
  const Result missing = Run(dir_.HostPath("nothere"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find(dir_.HostPath("nothere")), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  const std::string path = Write("racesetu.fil", kFirst);
  for (const std::string& arguments :
       {""s, "--tsv " + path, std::string(path).append(" ").append(path)}) {
    const Result usage = Run(arguments);
    EXPECT_EQ(usage.exit_code, 64) << arguments;
    EXPECT_EQ(usage.err.rfind("usage: rsdump", 0), 0u) << arguments;
  }
}

}  // namespace
}  // namespace setupcnv
