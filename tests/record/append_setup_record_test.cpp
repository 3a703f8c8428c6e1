#include "record/append_setup_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

// Another run's lock on racesetu.fil, and whether it can be had now.
class OtherRun {
 public:
  explicit OtherRun(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~OtherRun() { close(fd_); }
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;
  bool CanLock() const {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  }

 private:
  int fd_;
};

// Records another run appended after the file was opened come first: the
// count is read again when the lock is taken, and the incomplete tail is
// still written over. The lock is held only from the first record to Finish.
TEST(AppendSession, CountsAgainUnderTheLockAndHoldsItOnlyWhileAppending) {
  ::setupcnv::testing::ScratchDirectory dir;
  dir.Write("racesetu.fil", std::string(253, 'e'));
  FileTable files;
  files.OpenFile(dir.DosPath("racesetu.fil"), file_number::kRaceSetup, kRaceSetupRecordLength,
                 FileMode::kRecordAccess);
  std::int32_t setup_count = 1;  // as counted at the open
  OtherRun other(dir.HostPath("racesetu.fil"));
  AppendSession append(files, setup_count);
  dir.Write("racesetu.fil", std::string(253, 'e') + std::string(506, 'o') + "tail");
  EXPECT_TRUE(other.CanLock()) << "not locked before the first record";
  RaceSetupRecord record;
  record.bytes.fill('1');
  append.Append(record);
  EXPECT_EQ(setup_count, 4);
  EXPECT_FALSE(other.CanLock());
  record.bytes.fill('2');
  append.Append(record);
  append.Finish();
  EXPECT_TRUE(other.CanLock());
  EXPECT_EQ(setup_count, 5);
  EXPECT_EQ(dir.Read("racesetu.fil"), std::string(253, 'e') + std::string(506, 'o') +
                                          std::string(253, '1') + std::string(253, '2'));
  EXPECT_EQ(files.FileLength(file_number::kRaceSetup), 5 * 253) << "still open after Finish";
}

// An error between two records ends the session without Finish: racesetu.fil
// is closed, with what was written, and the lock goes with it.
TEST(AppendSession, CutShortItClosesTheFileAndGivesTheLockBack) {
  ::setupcnv::testing::ScratchDirectory dir;
  FileTable files;
  files.OpenFile(dir.DosPath("racesetu.fil"), file_number::kRaceSetup, kRaceSetupRecordLength,
                 FileMode::kRecordAccess);
  OtherRun other(dir.HostPath("racesetu.fil"));
  std::int32_t setup_count = 0;
  {
    AppendSession append(files, setup_count);
    RaceSetupRecord record;
    record.bytes.fill('1');
    append.Append(record);
    EXPECT_FALSE(other.CanLock());
  }
  EXPECT_TRUE(other.CanLock());
  EXPECT_EQ(testing::RaisedError([&] { files.FileLength(file_number::kRaceSetup); }),
            error::kBadFileNameOrNumber);
  EXPECT_EQ(dir.Read("racesetu.fil"), std::string(253, '1'));
}

}  // namespace
}  // namespace setupcnv
