/*
 * Checks, row by row, how a data directory is put together from the two fixed-width fields at the
 * start of a config record and the current directory. WithDirectories lays the fields into a
 * record, and the test compares what BuildDataDir makes of it byte for byte.
 */
#include "config/data_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace setupcnv {
namespace {

using namespace std::string_literals;

ConfigRecord WithDirectories(std::string_view root_dir, std::string_view sub_dir) {
  ConfigRecord config;
  // copy() adds no terminator, so a full 20-byte root leaves the first byte of SubDir alone.
  root_dir.copy(reinterpret_cast<char*>(config.bytes.data()), 20);
  sub_dir.copy(reinterpret_cast<char*>(config.bytes.data()) + 20, 2);
  return config;
}

TEST(BuildDataDir, JoinsRootSubDirAndOneBackslashAsTheyAre) {
  // Only trailing blanks are dropped: " 9" keeps its blank, and a closing zero byte or x keeps the
  // blanks before it. The backslash is added even after another one.
  const struct {
    std::string root_dir;  // 20 bytes
    std::string sub_dir;   // 2 bytes
    std::string current_directory;
    std::string data_dir;
  } kCases[] = {
      {"D:\\DATA\\            ", "95", "C:\\RACING", "D:\\DATA\\95\\"},
      {"D:\\DATA             ", "  ", "C:\\RACING", "D:\\DATA\\"},
      {"D:\\DATA             ", "9 ", "C:\\RACING", "D:\\DATA9\\"},
      {"D:\\DATA             ", " 9", "C:\\RACING", "D:\\DATA 9\\"},
      {"                    ", "  ", "C:\\RACING", "C:\\RACING\\"},
      {"                    ", "95", "C:\\RACING", "C:\\RACING95\\"},
      {"                    ", "  ", "C:\\", "C:\\\\"},
      {"                    ", "95", "C:\\", "C:\\95\\"},
      {std::string(20, '\0'), "\0\0"s, "C:\\RACING", std::string(22, '\0') + "\\"},
      {std::string(19, ' ') + '\0', "  ", "C:\\RACING", std::string(19, ' ') + '\0' + "\\"},
      {"  D:\\DATA\\          ", "95", "C:\\RACING", "  D:\\DATA\\95\\"},
      {"D:\\DATA\\\t           ", "95", "C:\\RACING", "D:\\DATA\\\t95\\"},
      {"D:\\DATA\\           x", "95", "C:\\RACING", "D:\\DATA\\           x95\\"},
      {"C:\\TOP\\LEVEL\\DATA\\X\\", "  ", "C:\\RACING", "C:\\TOP\\LEVEL\\DATA\\X\\\\"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(c.root_dir.size(), 20u) << c.root_dir;
    ASSERT_EQ(c.sub_dir.size(), 2u);
    // A leftover value shows that the result replaces the string.
    std::string data_dir = "stale";
    BuildDataDir(WithDirectories(c.root_dir, c.sub_dir), c.current_directory, data_dir);
    EXPECT_EQ(data_dir, c.data_dir) << '"' << c.root_dir << "\" \"" << c.sub_dir << '"';
  }
}

}  // namespace
}  // namespace setupcnv
