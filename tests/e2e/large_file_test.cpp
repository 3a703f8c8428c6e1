// A racesetu.fil past 2 GiB and past 4 GiB: the new records go at its end and
// the records already there stay as they were. The files are sparse, so they
// cost next to no disk space.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"

namespace setupcnv::testing {
namespace {

std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  int fd = open(path.c_str(), O_RDONLY);
  ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), length, static_cast<off_t>(offset));
  if (fd >= 0) close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

struct LargeFileCase {
  const char* name;
  std::uint64_t records;  // already in the file
};

const LargeFileCase kLargeFiles[] = {
    {"Past2GiB", 9'090'910},   // 2,300,000,230 bytes: negative as a signed 32-bit length
    {"Past4GiB", 16'996'048},  // 4,300,000,144 bytes: past what 32 bits can count
};

class LargeFileTest : public ::testing::TestWithParam<LargeFileCase> {};

// Each size a test of its own: a file system may hold the one and not the other.
TEST_P(LargeFileTest, NewRecordsGoAtTheEnd) {
  const LargeFileCase& c = GetParam();
  Workspace workspace;
  struct statvfs space {};
  ASSERT_EQ(statvfs(workspace.path().c_str(), &space), 0);
  if (static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < 16u << 20)
    GTEST_SKIP() << "less than 16 MB free in " << workspace.path();
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();
  workspace.Write("SETUP.TXT", SetupLine({{"Arkle"}}) + "\r\n" +
                                   SetupLine({{"Red Rum"}, "F", "07", "0", "AINTREE "}) + "\r\n");
  const std::string path = workspace.HostPath("racesetu.fil");
  const std::string first(kRecordLength, 'F');
  workspace.Write("racesetu.fil", first);
  const std::uint64_t length = c.records * kRecordLength;
  if (truncate(path.c_str(), static_cast<off_t>(length)) != 0)
    GTEST_SKIP() << "no file of " << length << " bytes here";

  HeadlessOutcome outcome = RunHeadless(workspace, Keys("\nx"));
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), length + 2 * kRecordLength);
  EXPECT_EQ(ReadAt(path, 0, kRecordLength), first);
  EXPECT_EQ(ReadAt(path, kRecordLength, kRecordLength), std::string(kRecordLength, '\0'));
  EXPECT_EQ(ReadAt(path, length + kFirstNameOffset, 5), "ARKLE");
  EXPECT_EQ(ReadAt(path, length + kRecordLength + kFirstNameOffset, 7), "RED RUM");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFileTest, ::testing::ValuesIn(kLargeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setupcnv::testing
