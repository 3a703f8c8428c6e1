/*
 * Runs ReadConfig against real files in scratch directories and checks the record, the data
 * directory, the setup count, the error raised and the files left behind. Each run happens in a
 * forked child, because the current directory belongs to the whole process. The child sends an
 * Outcome through a pipe as five length-prefixed parts, written by Put and read back by Take in
 * the same order. The tests build their config bytes with Directories and FullConfig, then look at
 * the directory from the parent once the child has ended.
 */
#include "config/read_config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "config/data_files.h"
#include "errors/run_error.h"
#include "record/append_setup_record.h"
#include "support/raised_error.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

namespace fs = std::filesystem;

using ::setupcnv::testing::RaisedError;
using ::setupcnv::testing::ScratchDirectory;

// The names in a directory of the scratch directory.
std::set<std::string> Entries(const ScratchDirectory& dir, std::string_view relative = "") {
  // A set, since directory iteration comes in no fixed order.
  std::set<std::string> names;
  for (const auto& entry :
       fs::directory_iterator(relative.empty() ? dir.path() : dir.HostPath(relative)))
    names.insert(entry.path().filename().string());
  return names;
}

// 22 bytes: RootDir padded to 20, SubDir padded to 2.
std::string Directories(std::string_view root_dir, std::string_view sub_dir) {
  // resize() cuts as well as pads, so a scratch path, with its backslash where a test adds one,
  // has to fit in 20 bytes to arrive whole.
  std::string bytes(root_dir);
  bytes.resize(20, ' ');
  bytes.append(sub_dir).resize(22, ' ');
  return bytes;
}

// A config of 106 bytes: the directories, DefaultCode Q, AlternateCode R,
// SetupStamp 0x0102, and every byte that means nothing here set to 0x7E.
std::string FullConfig(std::string_view root_dir, std::string_view sub_dir) {
  std::string bytes = Directories(root_dir, sub_dir);
  bytes.resize(106, '\x7E');
  bytes[48] = 'Q';
  bytes[49] = 'R';
  // Low byte first: 0x02 + 0x01 * 256 = 0x0102.
  bytes[88] = 0x02;
  bytes[89] = 0x01;
  return bytes;
}

// The defaults are what a test sees when the child reports nothing. A setup_count of -1 also means
// that an error came before the count was returned, which tells it apart from an empty file's 0.
struct Outcome {
  int error = 0;  // the run-time error ReadConfig raised, 0 when it returned
  std::string config;
  std::string data_dir;
  std::int32_t setup_count = -1;
  bool config_closed = false;  // file 8 is free again
};

// Sends a four-byte length and then the bytes, so that parts holding zero bytes or nothing at all
// keep their bounds. It runs in the child, where a gtest failure would not reach the parent, so a
// failed write becomes exit status 3.
void Put(int fd, std::string_view bytes) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  if (write(fd, &size, sizeof size) != sizeof size ||
      write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    _exit(3);
  }
}

// Cuts the first part off the front of `from`: a 23-byte data_dir moves it on by 4 + 23 = 27
// bytes. The whole part must be there, and the view returned points into the caller's buffer.
std::string_view Take(std::string_view& from) {
  std::uint32_t size = 0;
  from.copy(reinterpret_cast<char*>(&size), sizeof size);
  const std::string_view bytes = from.substr(sizeof size, size);
  from.remove_prefix(sizeof size + size);
  return bytes;
}

// The view refers to `value` itself and is good only as long as that lives.
template <typename T>
std::string_view BytesOf(const T& value) {
  return {reinterpret_cast<const char*>(&value), sizeof value};
}

// Copies rather than casts, since a part may start at any offset in the report and so be
// misaligned for T.
template <typename T>
T ValueOf(std::string_view bytes) {
  T value{};
  bytes.copy(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

// ReadConfig reads fwconfig.sys from the current directory, so it runs in a
// child that has changed into `directory`; the child reports back through a
// pipe. With `append`, a record of 'R' bytes then goes to record setup_count + 1.
Outcome ReadConfigIn(const std::string& directory, bool append = false) {
  int channel[2];
  if (pipe(channel) != 0) ADD_FAILURE() << "pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (chdir(directory.c_str()) != 0) _exit(4);
    Outcome outcome;
    {
      // The inner block ends the life of `files` before the report is sent; _exit runs no
      // destructors for objects still alive.
      FileTable files;
      ConfigRecord config;
      // The count shares this guard, so `error` may come from either call. data_dir is filled in
      // directly and keeps what ReadConfig had built when it raised.
      outcome.error = RaisedError([&] {
        ReadConfig(files, config, outcome.data_dir);
        outcome.setup_count = CountSetupRecords(files);
      });
      outcome.config.assign(config.bytes.begin(), config.bytes.end());
      // Asking for the length of a file number that is not open raises this error, which is how a
      // closed file 8 is recognised.
      outcome.config_closed =
          RaisedError([&] { files.FileLength(8); }) == error::kBadFileNameOrNumber;
      // Record numbers start at 1: with 2 whole records the new one is record 3, at byte 506.
      if (append && outcome.error == 0) {
        const std::string record(253, 'R');
        files.WriteRecord(file_number::kRaceSetup, outcome.setup_count + 1,
                          reinterpret_cast<const std::uint8_t*>(record.data()), 253);
      }
    }
    // The order here must match the order of the Take calls below.
    for (const std::string_view part :
         {BytesOf(outcome.error), std::string_view(outcome.config),
          std::string_view(outcome.data_dir), BytesOf(outcome.setup_count),
          BytesOf(outcome.config_closed)}) {
      Put(channel[1], part);
    }
    // Not exit(), which would run the exit handlers and flush the buffered output inherited from
    // the parent.
    _exit(0);
  }
  // While the parent holds a write end open, read() never reports the end of the pipe and the loop
  // below would hang.
  close(channel[1]);
  std::string report;
  char buffer[4096];
  // Read to the end before waitpid: a child blocked on a full pipe could not exit.
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, got);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // EXPECT, because gtest's ASSERT macros work only in functions returning void. Status 3 is a
  // failed write to the pipe, 4 a failed chdir.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  Outcome outcome;
  std::string_view rest = report;
  // Five parts take at least their five lengths, 20 bytes; a shorter report comes from a child
  // that ended early.
  if (rest.size() < 5 * sizeof(std::uint32_t)) return outcome;
  outcome.error = ValueOf<int>(Take(rest));
  outcome.config = Take(rest);
  outcome.data_dir = Take(rest);
  outcome.setup_count = ValueOf<std::int32_t>(Take(rest));
  outcome.config_closed = ValueOf<bool>(Take(rest));
  return outcome;
}

const std::set<std::string> kDataFiles = {"raceline.fil", "names.idx", "racesetu.fil"};

TEST(ReadConfig, MissingConfigIsLeftEmptyAndItsZeroDataDirIsABadFileName) {
  ScratchDirectory dir;
  const Outcome outcome = ReadConfigIn(dir.path());
  EXPECT_EQ(outcome.error, error::kBadFileName);
  EXPECT_EQ(outcome.config, std::string(106, '\0'));
  // Zero bytes are not blanks, so all 22 stay in the name and the current directory is not used
  // instead.
  EXPECT_EQ(outcome.data_dir, std::string(22, '\0') + "\\");
  EXPECT_TRUE(outcome.config_closed);
  // The missing config has been created, empty, but no data file has.
  EXPECT_EQ(Entries(dir), std::set<std::string>{"fwconfig.sys"});
  EXPECT_EQ(dir.Read("fwconfig.sys"), "");
}

TEST(ReadConfig, OpensTheDataFileSetInTheConfiguredDirectory) {
  ScratchDirectory dir;
  fs::create_directory(dir.HostPath("95"));
  const std::string config = FullConfig(dir.DosPath() + "\\", "95");
  dir.Write("fwconfig.sys", config);
  const Outcome outcome = ReadConfigIn(dir.path());
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.config, config);
  EXPECT_EQ(outcome.data_dir, dir.DosPath() + "\\95\\");
  EXPECT_EQ(outcome.setup_count, 0);
  EXPECT_TRUE(outcome.config_closed);
  EXPECT_EQ(Entries(dir, "95"), kDataFiles);
  for (const std::string& name : kDataFiles) EXPECT_EQ(dir.Read("95/" + name), "") << name;
  EXPECT_EQ(dir.Read("fwconfig.sys"), config);
}

// Whatever the file holds past its end reads as zero; past 106 bytes it is not read.
TEST(ReadConfig, ReadsExactlyTheFirst106BytesZeroFilled) {
  ScratchDirectory dir;
  const std::string directories = Directories(dir.DosPath(), "");
  const std::string short_config = directories + std::string(18, 'a');  // 40 bytes
  // 106 bytes and 94 more, 200 in all; the short one is 22 + 18 = 40, and 66 zeros fill its
  // record.
  const std::string long_config = FullConfig(dir.DosPath(), "") + std::string(94, 'z');
  const struct {
    std::string file;
    std::string record;
  } kCases[] = {
      {short_config, short_config + std::string(66, '\0')},
      {long_config, long_config.substr(0, 106)},
  };
  for (const auto& c : kCases) {
    dir.Write("fwconfig.sys", c.file);
    const Outcome outcome = ReadConfigIn(dir.path());
    EXPECT_EQ(outcome.error, 0) << c.file.size();
    EXPECT_EQ(outcome.config, c.record) << c.file.size();
    EXPECT_EQ(outcome.data_dir, dir.DosPath() + "\\") << c.file.size();
    // Reading neither pads the short file nor cuts the long one.
    EXPECT_EQ(dir.Read("fwconfig.sys"), c.file);
  }
}

// SubDir joins straight onto the current directory's last name, so a blank root
// with SubDir 95 names a sibling that is not there.
TEST(ReadConfig, BlankRootDirTakesTheCurrentDirectory) {
  ScratchDirectory dir;
  dir.Write("fwconfig.sys", FullConfig("", ""));
  Outcome outcome = ReadConfigIn(dir.path());
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.data_dir, dir.DosPath() + "\\");
  std::set<std::string> expected = kDataFiles;
  expected.insert("fwconfig.sys");
  EXPECT_EQ(Entries(dir), expected);

  dir.Write("fwconfig.sys", FullConfig("", "95"));
  outcome = ReadConfigIn(dir.path());
  EXPECT_EQ(outcome.error, error::kPathNotFound);
  // The directory name is built before the missing path is found out, so it is there despite the
  // error.
  EXPECT_EQ(outcome.data_dir, dir.DosPath() + "95\\");
}

TEST(ReadConfig, SetupCountIsTheWholeRecordsSoTheNextOneFollowsThem) {
  const struct {
    std::size_t length;
    std::int32_t setup_count;
  } kCases[] = {{0, 0}, {252, 0}, {253, 1}, {506, 2}, {600, 2}};
  for (const auto& c : kCases) {
    ScratchDirectory dir;
    dir.Write("fwconfig.sys", FullConfig(dir.DosPath(), ""));
    std::string existing(c.length, 'e');
    // The pattern repeats every 251 bytes, not 253, so each record differs from the one before and
    // a shift by a whole record would show.
    for (std::size_t i = 0; i < existing.size(); ++i) existing[i] = static_cast<char>(i % 251);
    dir.Write("racesetu.fil", existing);
    // Contents in the other two files show that opening them does not empty them.
    dir.Write("raceline.fil", "ab");
    dir.Write("names.idx", "cdef");
    const Outcome outcome = ReadConfigIn(dir.path(), true);
    ASSERT_EQ(outcome.error, 0) << c.length;
    EXPECT_EQ(outcome.setup_count, c.setup_count) << c.length;
    // For 600 bytes this is 506: the new record overwrites the 94 left over and ends the file at
    // 759.
    const std::size_t whole = static_cast<std::size_t>(c.setup_count) * 253;
    EXPECT_EQ(dir.Read("racesetu.fil"), existing.substr(0, whole) + std::string(253, 'R'))
        << c.length;
    EXPECT_EQ(dir.Read("raceline.fil"), "ab");
    EXPECT_EQ(dir.Read("names.idx"), "cdef");
  }
}

// Sparse files, so the lengths cost next to no disk space.
TEST(ReadConfig, SetupCountOfAFilePastTwoGiBIsWholeUntilNoRecordNumberCanReachIt) {
  // The last two lengths are one byte apart: that byte completes record 2,147,483,648, one more
  // than a signed 32-bit number can hold.
  const struct {
    std::int64_t length;
    int error;
    std::int32_t setup_count;
  } kCases[] = {
      {std::int64_t{9'090'910} * 253 + 17, 0, 9'090'910},  // past 2 GiB
      {std::int64_t{16'996'048} * 253, 0, 16'996'048},     // past 4 GiB
      {std::int64_t{2'147'483'647} * 253 + 252, 0, 2'147'483'647},
      {std::int64_t{2'147'483'648} * 253, error::kBadRecordNumber, -1},
  };
  // A file system that cannot hold one length skips that case alone; the others still run.
  std::string not_made;
  for (const auto& c : kCases) {
    ScratchDirectory dir;
    dir.Write("fwconfig.sys", FullConfig(dir.DosPath(), ""));
    // truncate() needs an existing file, which it then extends without writing data.
    dir.Write("racesetu.fil", "");
    if (truncate(dir.HostPath("racesetu.fil").c_str(), c.length) != 0) {
      not_made += " " + std::to_string(c.length);
      continue;
    }
    const Outcome outcome = ReadConfigIn(dir.path());
    EXPECT_EQ(outcome.error, c.error) << c.length;
    if (c.error == 0) {
      EXPECT_EQ(outcome.setup_count, c.setup_count) << c.length;
    }
  }
  // GTEST_SKIP returns from the test, so it waits until every case has had its turn.
  if (!not_made.empty()) GTEST_SKIP() << "no sparse file of these lengths here:" << not_made;
}

TEST(ReadConfig, WrongDataDirFailsBeforeAnyDataFileIsCreated) {
  ScratchDirectory dir;
  // The third config is 9 bytes, so zeros fill the rest of both fields. The fourth stops one byte
  // short of SubDir's end, and the zero there keeps the blank before it in the name.
  const struct {
    std::string config;
    int error;
  } kCases[] = {
      {FullConfig(dir.DosPath() + "\\", "NO"), error::kPathNotFound},
      {FullConfig("D:\\DATA\\", "95"), error::kDeviceUnavailable},
      {"C:\\TMP\\XY", error::kBadFileName},  // zero bytes end RootDir
      {Directories(dir.DosPath(), "").substr(0, 21), error::kBadFileName},  // SubDir " \0"
  };
  for (const auto& c : kCases) {
    dir.Write("fwconfig.sys", c.config);
    const Outcome outcome = ReadConfigIn(dir.path());
    EXPECT_EQ(outcome.error, c.error) << c.config;
    EXPECT_TRUE(outcome.config_closed);
    // The cases share one directory, so a data file created by any of them would fail this check.
    EXPECT_EQ(Entries(dir), std::set<std::string>{"fwconfig.sys"}) << c.config;
  }
}

}  // namespace
}  // namespace setupcnv
