/*
 * Checks that appending raises the caller's count first and then writes the record at that number,
 * using a real file in a temporary directory.
 */
#include "run/append_setup_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/data_files.h"

namespace setupcnv {
namespace {

namespace fs = std::filesystem;

// 600 bytes hold two whole records and 94 bytes of a third: the first append
// goes over those 94 bytes, and each further one follows it.
TEST(AppendSetupRecord, AdvancesSetupCountThenWritesThatRecord) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char name[] = "/tmp/apXXXXXX";
  const std::string dir = fs::canonical(mkdtemp(name)).string();
  const std::string path = dir + "/racesetu.fil";
  const std::string existing(600, 'e');
  // The temporary stream closes at the end of the statement, which puts the 600 bytes in the file
  // before it is opened again.
  std::ofstream(path, std::ios::binary).write(existing.data(), existing.size());
  {
    FileTable files;
    std::string dosPath = "C:" + path;
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    files.OpenFile(dosPath, file_number::kRaceSetup, kRaceSetupRecordLength,
                   file_mode::kRecordAccess);
    std::int32_t setupCount = 2;
    RaceSetupRecord record;
    record.bytes.fill('1');
    AppendSetupRecord(files, setupCount, record);
    // Record 3 starts at byte 2 * 253 = 506.
    EXPECT_EQ(setupCount, 3);
    record.bytes.fill('2');
    AppendSetupRecord(files, setupCount, record);
    EXPECT_EQ(setupCount, 4);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(written, std::string(506, 'e') + std::string(253, '1') + std::string(253, '2'));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace setupcnv
