// The file table with its changes held back against the one that makes them:
// in each workspace the same calls must fail where and as the real ones fail,
// and the held-back table must leave the workspace as it found it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/numbered_files.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

namespace setupcnv {
namespace {

namespace fs = std::filesystem;
using testing::BecomeUnprivileged;
using testing::InChild;
using testing::ScratchDirectory;

constexpr int kRecordLength = 253;

// Each entry's kind, size, mode and bytes: what a change to the tree would show in.
std::string Snapshot(const ScratchDirectory& dir) {
  std::string listing;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    listing += entry.path().string() + " " + std::to_string(status.st_mode) + " " +
               std::to_string(status.st_size);
    if (S_ISREG(status.st_mode)) listing += " " + testing::ReadFile(entry.path().string());
    listing += "\n";
  }
  return listing;
}

// What the process the calls run in is like.
struct Process {
  bool unprivileged = false;
  mode_t umask = 022;
  rlim_t file_size_limit = RLIM_INFINITY;
};

struct Case {
  const char* name;
  std::function<void(const ScratchDirectory&)> make;
  Process process;
  bool locked_by_another = false;  // racesetu.fil, which `make` leaves there
};

// A run's calls on racesetu.fil, up to the first error: "" when all pass,
// else the step and the error's diagnostic line.
std::string Calls(const ScratchDirectory& dir, FileEffects effects) {
  FileTable files(effects);
  const std::vector<std::uint8_t> record(kRecordLength, 'R');
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"open",
       [&] { files.OpenFile(dir.DosPath("racesetu.fil"), 3, 253, FileMode::kRecordAccess); }},
      {"lock", [&] { files.LockFile(3, std::chrono::milliseconds(100)); }},
      {"length", [&] { files.FileLength(3); }},
      // Each record is sent at once, so a real write fails at its own step, as the
      // held-back one does, and not where the gathered records are written later.
      {"write 1",
       [&] {
         files.WriteRecord(3, 1, record.data(), kRecordLength);
         files.WriteBatch();
       }},
      {"write 2",
       [&] {
         files.WriteRecord(3, 2, record.data(), kRecordLength);
         files.WriteBatch();
       }},
      {"sync", [&] { files.SyncFile(3); }},
      {"text open",
       [&] { files.OpenFile(dir.DosPath("RACESETU.FIL"), 4, -1, FileMode::kTextInput); }},
  };
  // The whole diagnostic, so that an error names the file and says why as the real call's does.
  // Held back, a lock is not waited for: it says what a run would wait for instead.
  for (const auto& [step, call] : steps) {
    try {
      call();
    } catch (const RunError& error) {
      const bool words = std::string_view(step) != "lock";
      return std::string(step) + ": " +
             (words ? DiagnosticLine(error) : "error " + std::to_string(error.number()));
    }
  }
  return "";
}

std::string InProcess(const Process& process, const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    signal(SIGXFSZ, SIG_IGN);
    umask(process.umask);
    const rlimit size{process.file_size_limit, process.file_size_limit};
    if (process.file_size_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &size) != 0)
      return "no limit";
    if (process.unprivileged && !BecomeUnprivileged()) return "SKIP";
    return body();
  });
}

void BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// Held by another open file description of this process, as another run holds it.
int HoldLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  return fd;
}

class HeldBackTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeldBackTest, FailsWhereTheRealCallsFailAndChangesNothing) {
  const Case& c = GetParam();
  ScratchDirectory dir;
  chmod(dir.path().c_str(), 0777);  // the unprivileged user may create in it
  c.make(dir);
  const int held = c.locked_by_another ? HoldLock(dir.HostPath("racesetu.fil")) : -1;
  const std::string before = Snapshot(dir);
  const std::string held_back =
      InProcess(c.process, [&] { return Calls(dir, FileEffects::kHoldBack); });
  if (held_back == "SKIP") GTEST_SKIP() << "cannot give up root";
  EXPECT_EQ(Snapshot(dir), before) << "held back, the calls changed the tree";
  const std::string applied = InProcess(c.process, [&] { return Calls(dir, FileEffects::kApply); });
  EXPECT_EQ(held_back, applied);
  if (held >= 0) close(held);
}

const Case kCases[] = {
    {"Missing", [](const ScratchDirectory&) {}, {}},
    {"TornTail",
     [](const ScratchDirectory& dir) { dir.Write("racesetu.fil", std::string(300, 'x')); },
     {}},
    {"DanglingLinkIntoMissingDirectory",
     [](const ScratchDirectory& dir) {
       fs::create_symlink("nodir/x.fil", dir.HostPath("racesetu.fil"));
     },
     {}},
    {"DanglingLinkIntoDirectory",
     [](const ScratchDirectory& dir) {
       dir.MakeDirectory("sub");
       chmod(dir.HostPath("sub").c_str(), 0777);
       fs::create_symlink("sub/x.fil", dir.HostPath("racesetu.fil"));
     },
     {}},
    {"DirectoryInTheWay",
     [](const ScratchDirectory& dir) { dir.MakeDirectory("racesetu.fil"); },
     {}},
    {"UnixSocket",
     [](const ScratchDirectory& dir) { BindSocket(dir.HostPath("racesetu.fil")); },
     {}},
    {"LockedByAnother",
     [](const ScratchDirectory& dir) { dir.Write("racesetu.fil", ""); },
     {},
     true},
    {"FileSizeLimitCutsTheSecondRecord", [](const ScratchDirectory&) {}, {.file_size_limit = 300}},
    {"UmaskWithoutWriting", [](const ScratchDirectory&) {}, {.unprivileged = true, .umask = 0222}},
    {"UmaskWithoutReading", [](const ScratchDirectory&) {}, {.unprivileged = true, .umask = 0444}},
    {"ReadOnlyFile",
     [](const ScratchDirectory& dir) {
       dir.Write("racesetu.fil", "");
       chmod(dir.HostPath("racesetu.fil").c_str(), 0444);
     },
     {.unprivileged = true}},
    {"ReadOnlyDirectory",
     [](const ScratchDirectory& dir) { chmod(dir.path().c_str(), 0555); },
     {.unprivileged = true}},
};

INSTANTIATE_TEST_SUITE_P(Workspaces, HeldBackTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeldBackLockTest, SaysWhoHoldsTheLock) {
  ScratchDirectory dir;
  dir.Write("racesetu.fil", "");
  const int held = HoldLock(dir.HostPath("racesetu.fil"));
  FileTable files(FileEffects::kHoldBack);
  files.OpenFile(dir.DosPath("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
  const auto started = std::chrono::steady_clock::now();
  try {
    files.LockFile(3, std::chrono::seconds(5));
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), error::kPermissionDenied);
    EXPECT_EQ(error.context().reason,
              "locked: a run would wait for another run, then stop with error 70 if it still "
              "holds it");
  }
  // It does not wait out the run's patience.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  close(held);
}

}  // namespace
}  // namespace setupcnv
