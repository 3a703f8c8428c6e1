#include "record/append_setup_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "config/data_files.h"
#include "errors/run_error.h"
#include "support/raised_error.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

// 600 bytes hold two whole records and 94 bytes of a third: the first append
// goes over those 94 bytes, and each further one follows it.
TEST(AppendSetupRecord, AdvancesSetupCountThenWritesThatRecord) {
  ::setupcnv::testing::ScratchDirectory dir;
  dir.Write("racesetu.fil", std::string(600, 'e'));
  {
    FileTable files;
    files.OpenFile(dir.DosPath("racesetu.fil"), file_number::kRaceSetup, kRaceSetupRecordLength,
                   FileMode::kRecordAccess);
    std::int32_t setup_count = 2;
    RaceSetupRecord record;
    record.bytes.fill('1');
    AppendSetupRecord(files, setup_count, record);
    EXPECT_EQ(setup_count, 3);
    record.bytes.fill('2');
    AppendSetupRecord(files, setup_count, record);
    EXPECT_EQ(setup_count, 4);
  }
  EXPECT_EQ(dir.Read("racesetu.fil"),
            std::string(506, 'e') + std::string(253, '1') + std::string(253, '2'));
}

// The last record number a signed 32-bit count can give is the last one written.
TEST(AppendSetupRecord, AfterRecordTwoToTheThirtyFirstMinusOneNoneFollows) {
  ::setupcnv::testing::ScratchDirectory dir;
  FileTable files;
  files.OpenFile(dir.DosPath("racesetu.fil"), file_number::kRaceSetup, kRaceSetupRecordLength,
                 FileMode::kRecordAccess);
  std::int32_t setup_count = std::numeric_limits<std::int32_t>::max() - 1;
  RaceSetupRecord record;
  record.bytes.fill('L');
  AppendSetupRecord(files, setup_count, record);  // sparse, at 543 GB
  EXPECT_EQ(setup_count, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(files.FileLength(file_number::kRaceSetup),
            std::int64_t{std::numeric_limits<std::int32_t>::max()} * kRaceSetupRecordLength);
  EXPECT_EQ(testing::RaisedError([&] { AppendSetupRecord(files, setup_count, record); }),
            error::kBadRecordNumber);
  EXPECT_EQ(setup_count, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace setupcnv
