#include "config/data_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace setupcnv {
namespace {

using namespace std::string_literals;

ConfigRecord WithDirectories(std::string_view rootDir, std::string_view subDir) {
  ConfigRecord config;
  rootDir.copy(reinterpret_cast<char*>(config.bytes.data()), 20);
  subDir.copy(reinterpret_cast<char*>(config.bytes.data()) + 20, 2);
  return config;
}

TEST(BuildDataDir, JoinsRootSubDirAndOneBackslashAsTheyAre) {
  const struct {
    std::string rootDir;  // 20 bytes
    std::string subDir;   // 2 bytes
    std::string currentDirectory;
    std::string dataDir;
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
    ASSERT_EQ(c.rootDir.size(), 20u) << c.rootDir;
    ASSERT_EQ(c.subDir.size(), 2u);
    std::string dataDir = "stale";
    BuildDataDir(WithDirectories(c.rootDir, c.subDir), c.currentDirectory, dataDir);
    EXPECT_EQ(dataDir, c.dataDir) << '"' << c.rootDir << "\" \"" << c.subDir << '"';
  }
}

}  // namespace
}  // namespace setupcnv
