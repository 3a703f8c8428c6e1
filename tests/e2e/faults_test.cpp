// Faults from outside the program, each made for real in a real terminal: a
// file-size limit and a full file system under the record writes, data files
// the user may not touch, a directory where a file belongs, the setup file
// deleted while it is read, and SIGKILL in the middle of a conversion. After
// each, racesetu.fil holds whole, correct records (plus at most the one record
// the fault cut short), the run ends as the error trap says, and the terminal
// is usable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/held_lock.h"
#include "support/scratch_file_system.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"

namespace setupcnv::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kDefaultCode = 'K';
constexpr char kAlternateCode = 'Q';
constexpr std::int16_t kStamp = -12345;
constexpr const char* kDataDir = "DA";  // inside the workspace, so a file system can be put over it

std::string DataFile(std::string_view name) {
  return std::string(kDataDir) + "/" + std::string(name);
}

// Writes `text` at `out`, cut or filled with spaces to `width` bytes; gives the end.
char* PutField(char* out, std::string_view text, std::size_t width) {
  std::size_t length = std::min(text.size(), width);
  std::memcpy(out, text.data(), length);
  std::memset(out + length, ' ', width - length);
  return out + width;
}

char* PutInt16(char* out, int value) {
  *out++ = static_cast<char>(value & 0xFF);
  *out++ = static_cast<char>((value >> 8) & 0xFF);
  return out;
}

// The fields of line n (from 1) of a generated setup file. Every field that
// reaches the record carries n, so a record out of place, repeated or cut short
// shows. They are written into fixed buffers: sanitizer builds make the
// allocations of 100,000 lines cost seconds.
struct NumberedLine {
  explicit NumberedLine(int n) : race_number(n % 100), alternate(n % 3 == 0) {
    char digits[8];
    auto count =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    std::copy_n("L0000000", 8, label);
    std::memcpy(label + 8 - count, digits, count);
    name_length = count + 8;  // "horse ", the digits, "/" and k
    for (int k = 1; k <= 9; ++k) {
      char* name = names[k - 1];
      std::copy_n("horse ", 6, name);
      std::memcpy(name + 6, digits, count);
      name[6 + count] = '/';
      name[7 + count] = static_cast<char>('0' + k);
    }
  }
  std::string_view Name(int k) const { return {names[k - 1], name_length}; }

  char label[8];
  char names[9][16];
  std::size_t name_length;
  int race_number;
  bool alternate;  // column 220 holds "1"
};

constexpr std::size_t kLineLength = 230;

std::string SetupText(int first, int count) {
  std::string text(static_cast<std::size_t>(count) * (kLineLength + 2), ' ');
  char* out = text.data();
  for (int n = first; n < first + count; ++n) {
    NumberedLine line(n);
    for (int k = 1; k <= 9; ++k) out = PutField(out, line.Name(k), 17);
    out = PutField(out, "", 63);
    out = PutField(out, "F07", 3);
    *out++ = line.alternate ? '1' : '0';
    out = PutField(out, {line.label, 8}, 8);
    *out++ = line.race_number < 10 ? ' ' : static_cast<char>('0' + line.race_number / 10);
    *out++ = static_cast<char>('0' + line.race_number % 10);
    out = PutField(out, "\r\n", 2);
  }
  return text;
}

// The records of those lines as the suite's other programs read them, field by field.
std::string ExpectedRecords(int first, int count) {
  std::string records(static_cast<std::size_t>(count) * kRecordLength, '\0');
  char* out = records.data();
  for (int n = first; n < first + count; ++n) {
    NumberedLine line(n);
    out = PutField(out, {line.label, 8}, 10);
    out = PutField(out, "F", 2);
    out = PutField(out, "07", 2);
    out = PutField(out, {line.alternate ? &kAlternateCode : &kDefaultCode, 1}, 2);
    for (int k = 1; k <= 9; ++k) {
      char upper[16];
      std::string_view name = line.Name(k);
      std::transform(name.begin(), name.end(), upper, [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      });
      out = PutField(out, {upper, name.size()}, 20);
    }
    out = PutField(out, "", 9);  // NameMarks
    out += 30;                   // ZeroFill1
    out = PutInt16(out, line.race_number);
    out = PutInt16(out, 0);
    out = PutInt16(out, kStamp);
    out += 12;  // ZeroFill2
  }
  return records;
}

// `old` with `written` put over it from its first incomplete record on: what
// racesetu.fil holds after a run that appended those bytes.
std::string Appended(std::string old, const std::string& written) {
  std::size_t offset = old.size() / kRecordLength * kRecordLength;
  if (old.size() < offset + written.size()) old.resize(offset + written.size());
  std::copy(written.begin(), written.end(), old.begin() + static_cast<std::ptrdiff_t>(offset));
  return old;
}

// Equality of record files without printing megabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t common = std::min(actual.size(), expected.size());
  std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common),
                    expected.begin())
          .first -
      actual.begin());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected; first "
         << (at < common ? "difference" : "missing or extra byte") << " at offset " << at
         << " (record " << at / kRecordLength + 1 << ", byte " << at % kRecordLength << ")";
}

long long FileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Polls more often than the screen helpers: a conversion writes thousands of records a second.
bool WaitForFileSize(const std::string& path, long long at_least) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (FileSize(path) < at_least) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The running setupcnv whose working directory is `workspace`, found while it
// waits at the prompt, so a signal can reach it mid-conversion without delay.
pid_t ProgramIn(const Workspace& workspace) {
  std::error_code ignored;
  std::filesystem::path binary = std::filesystem::canonical(BinaryPath("setupcnv"), ignored);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == binary &&
        std::filesystem::read_symlink(entry.path() / "cwd", ignored) == workspace.path())
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

bool CommandWorks(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Every entry of a workspace, to tell what a run changed.
struct Entry {
  bool directory = false;
  mode_t mode = 0;
  std::string contents;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << (entry.directory ? "directory " : "file ") << std::oct << entry.mode << std::dec
               << " of " << entry.contents.size() << " bytes";
  }
};
using TreeSnapshot = std::map<std::string, Entry>;

TreeSnapshot Snapshot(const Workspace& workspace) {
  // What the test's own shell and the stand-in leave behind.
  static const std::set<std::string> kByProducts = {"stty-before", "stty-after", "handoff-args.txt",
                                                    "handoff-env.txt"};
  TreeSnapshot snapshot;
  for (const auto& path : std::filesystem::recursive_directory_iterator(workspace.path())) {
    std::string relative = std::filesystem::relative(path.path(), workspace.path()).string();
    struct stat status;
    if (kByProducts.contains(relative) || lstat(path.path().c_str(), &status) != 0) continue;
    Entry& entry = snapshot[relative];
    entry.directory = S_ISDIR(status.st_mode);
    entry.mode = status.st_mode & 07777;
    if (!entry.directory) entry.contents = workspace.Read(relative);
  }
  return snapshot;
}

// A suite workspace whose data directory is a folder of its own, so a test can
// put a file system over it or take its rights away.
void PrepareSuite(const Workspace& workspace) {
  workspace.WriteConfig(workspace.DosPath() + "\\", kDataDir, kDefaultCode, kAlternateCode, kStamp);
  workspace.WriteStandIn();
  mkdir(workspace.HostPath(kDataDir).c_str(), 0755);
}

// The error trap's way out: the error line alone on the screen, a wait for any
// key, then the main program, and the terminal as it was.
void ExpectErrorThenHandOff(TmuxSession& tmux, const Workspace& workspace, int number) {
  ASSERT_TRUE(tmux.WaitForText(ErrorLineOnScreen(number))) << Dump(tmux);
  ScreenRows rows = tmux.Screen();
  EXPECT_EQ(rows.at(0), ErrorLineOnScreen(number));
  EXPECT_TRUE(std::all_of(rows.begin() + 1, rows.end(), [](auto& row) { return row.empty(); }))
      << Dump(tmux);
  EXPECT_FALSE(tmux.WaitForExit(300ms).has_value()) << "did not wait for a key";
  tmux.SendKeys({"Space"});
  EXPECT_EQ(tmux.WaitForExit(), kStandInExitCode) << Dump(tmux);
  ExpectTerminalRestored(workspace);
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_LE(workspace_.DosPath().size() + 1, 20u);  // RootDir has 20 bytes
    PrepareSuite(workspace_);
  }

  std::unique_ptr<TmuxSession> Start(const std::string& program) {
    return StartIn(workspace_, program);
  }
  std::string Records() const { return workspace_.Read(DataFile("racesetu.fil")); }

  Workspace workspace_;
};

// Each table below is a parameterised test, so that a case that cannot run
// here (no prlimit, no tmpfs, no unprivileged user) is skipped alone.

std::string TwoOldRecords() { return ExpectedRecords(9001, 2); }

// Two whole records and 94 bytes of one cut short by an earlier fault.
std::string CutShort() { return ExpectedRecords(9001, 2) + std::string(94, 'Z'); }

struct FileSizeCase {
  const char* name;
  bool cut_short_before;  // racesetu.fil holds CutShort() before the run, else nothing
  std::size_t limit;      // bytes
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

const FileSizeCase kFileSizeCases[] = {
    {"InsideARecord", false, 100 * kRecordLength + 100},
    {"OnARecordBoundary", false, 100 * kRecordLength},
    {"AfterAnIncompleteRecord", true, 2 * kRecordLength + 40 * kRecordLength + 7},
    {"InsideTheIncompleteRecord", true, 550},
};

class FileSizeLimitTest : public FaultsTest, public ::testing::WithParamInterface<FileSizeCase> {};

TEST_P(FileSizeLimitTest, CutsTheRecordBeingWritten) {
  if (!CommandWorks("prlimit --version")) {
    GTEST_SKIP() << "prlimit is not available";
  }
  const FileSizeCase& c = GetParam();
  const std::string old_file = c.cut_short_before ? CutShort() : "";
  constexpr int kLines = 150;
  workspace_.Write("SETUP.TXT", SetupText(1, kLines));
  const std::string all_records = ExpectedRecords(1, kLines);
  workspace_.Write(DataFile("racesetu.fil"), old_file);
  // SIGXFSZ is ignored by the program, so the limit shows as a short write.
  auto tmux = Start("prlimit --fsize=" + std::to_string(c.limit) + " " + SetupcnvCommand());
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ExpectErrorThenHandOff(*tmux, workspace_, 61);
  std::size_t offset = old_file.size() / kRecordLength * kRecordLength;
  std::size_t written = c.limit > offset ? c.limit - offset : 0;
  EXPECT_TRUE(SameBytes(Records(), Appended(old_file, all_records.substr(0, written))));
}

INSTANTIATE_TEST_SUITE_P(Faults, FileSizeLimitTest, ::testing::ValuesIn(kFileSizeCases),
                         CaseName<FileSizeCase>);

struct FileSystemCase {
  const char* name;
  const char* options;
  bool old_file;  // racesetu.fil of TwoOldRecords() before the run, with its siblings
  bool write_protected;
  bool reaches_prompt;
  int error;
  void (*check)(const std::string& records);
};

const FileSystemCase kFileSystemCases[] = {
    {"NoRoomForTheRecords", "size=64k", false, false, true, 61,
     [](const std::string& records) {
       EXPECT_LE(records.size(), 64u * 1024);
       EXPECT_GE(records.size(), kRecordLength);
       EXPECT_TRUE(SameBytes(records, ExpectedRecords(1, 400).substr(0, records.size())));
     }},
    // The root directory, raceline.fil and names.idx take the three entries.
    {"NoRoomForAnotherEntry", "size=64k,nr_inodes=3", false, false, false, 67,
     [](const std::string& records) { EXPECT_EQ(records, ""); }},
    {"WriteProtected", "size=64k", true, true, true, 70,
     [](const std::string& records) { EXPECT_EQ(records, TwoOldRecords()); }},
};

class FileSystemTest : public FaultsTest, public ::testing::WithParamInterface<FileSystemCase> {};

TEST_P(FileSystemTest, FullOrWriteProtected) {
  const FileSystemCase& c = GetParam();
  workspace_.Write("SETUP.TXT", SetupText(1, 400));
  ScratchFileSystem file_system(workspace_.HostPath(kDataDir));
  if (int refused = file_system.Mount(c.options)) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(refused);
  }
  if (c.old_file) {
    for (const char* name : {"raceline.fil", "names.idx"}) workspace_.Write(DataFile(name), "");
    workspace_.Write(DataFile("racesetu.fil"), TwoOldRecords());
  }
  if (c.write_protected) {
    ASSERT_EQ(file_system.MakeReadOnly(), 0);
  }
  auto tmux = Start(SetupcnvCommand());
  if (c.reaches_prompt) {
    WaitForPrompt(*tmux);
    tmux->SendKeys({"Enter"});
  }
  ExpectErrorThenHandOff(*tmux, workspace_, c.error);
  c.check(Records());
  EXPECT_EQ(workspace_.Read(DataFile("raceline.fil")), "");
  EXPECT_EQ(workspace_.Read(DataFile("names.idx")), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, FileSystemTest, ::testing::ValuesIn(kFileSystemCases),
                         CaseName<FileSystemCase>);

// Each refusal is error 75, in the configuration stage or, for racesetu.fil
// opened read-only and for the setup file, after the prompt; the run then ends
// through the trap and leaves every file as it was, except the empty data files
// it may create before the refusal.
struct RefusalCase {
  const char* name;
  bool unprivileged;  // root passes permission bits by
  bool reaches_prompt;
  void (*prepare)(const Workspace&);
  std::vector<std::string> created;
};

void DataFilesBefore(const Workspace& w) {
  for (const char* name : {"raceline.fil", "names.idx"}) w.Write(DataFile(name), "");
}

const RefusalCase kRefusalCases[] = {
    {"ReadOnlyDataDirectory",  // and no racesetu.fil in it
     true,
     false,
     [](const Workspace& w) {
       DataFilesBefore(w);
       chmod(w.HostPath(kDataDir).c_str(), 0555);
     },
     {}},
    {"ReadOnlyRacesetuFil",
     true,
     true,
     [](const Workspace& w) {
       DataFilesBefore(w);
       w.Write(DataFile("racesetu.fil"), ExpectedRecords(9001, 2));
       chmod(w.HostPath(DataFile("racesetu.fil")).c_str(), 0444);
     },
     {}},
    {"RacesetuFilIsADirectory",
     false,
     false,
     [](const Workspace& w) {
       mkdir(w.HostPath(DataFile("racesetu.fil")).c_str(), 0755);
       w.Write(DataFile("racesetu.fil/inside"), "kept");
     },
     {DataFile("raceline.fil"), DataFile("names.idx")}},
    {"UnreadableFwconfigSys",
     true,
     false,
     [](const Workspace& w) { chmod(w.HostPath("fwconfig.sys").c_str(), 0); },
     {}},
    {"UnreadableSetupFile",
     true,
     true,
     [](const Workspace& w) {
       DataFilesBefore(w);
       w.Write(DataFile("racesetu.fil"), "");
       chmod(w.HostPath("SETUP.TXT").c_str(), 0);
     },
     {}},
    {"SetupFileIsADirectory",
     false,
     true,
     [](const Workspace& w) {
       std::remove(w.HostPath("SETUP.TXT").c_str());
       mkdir(w.HostPath("SETUP.TXT").c_str(), 0755);
     },
     {DataFile("raceline.fil"), DataFile("names.idx"), DataFile("racesetu.fil")}},
};

class RefusedFileTest : public FaultsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedFileTest, EndsByTheTrapAndChangesNothing) {
  const RefusalCase& c = GetParam();
  workspace_.Write("SETUP.TXT", SetupText(1, 3));
  std::string program = SetupcnvCommand();
  if (c.unprivileged) {
    if (!CanRunUnprivileged(BinaryPath("setupcnv"))) {
      GTEST_SKIP() << "cannot run the program as an unprivileged user";
    }
    program = UnprivilegedCommand(program);
    chmod(workspace_.path().c_str(), 0777);  // for the stand-in's own files
  }
  c.prepare(workspace_);
  TreeSnapshot before = Snapshot(workspace_);
  auto tmux = StartIn(workspace_, program);
  if (c.reaches_prompt) {
    WaitForPrompt(*tmux);
    tmux->SendKeys({"Enter"});
  }
  // Without Enter, an error line can only come from before the prompt.
  ExpectErrorThenHandOff(*tmux, workspace_, 75);
  TreeSnapshot after = Snapshot(workspace_);
  for (const std::string& name : c.created) {
    ASSERT_TRUE(after.contains(name)) << name;
    EXPECT_FALSE(after[name].directory);
    EXPECT_EQ(after[name].contents, "");
    after.erase(name);
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusedFileTest, ::testing::ValuesIn(kRefusalCases),
                         CaseName<RefusalCase>);

// An open file outlives its name, so the conversion reads on to the end.
TEST_F(FaultsTest, SetupFileDeletedWhileReadIsConvertedToItsEnd) {
  constexpr int kLines = 50000;
  workspace_.Write("SETUP.TXT", SetupText(1, kLines));
  auto tmux = Start(SetupcnvCommand());
  WaitForPrompt(*tmux);
  pid_t program = ProgramIn(workspace_);
  ASSERT_NE(program, 0);
  // racesetu.fil's lock, held here, keeps the run at its first record with the
  // setup file open, so the deletion surely falls mid-way however fast it converts.
  HeldLock lock(workspace_.HostPath(DataFile("racesetu.fil")), LockOwner::kProcess);
  ASSERT_TRUE(lock.locked());
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    return tmux->Row(12).find("in use by") != std::string::npos;
  })) << Dump(*tmux);
  ASSERT_EQ(unlink(workspace_.HostPath("SETUP.TXT").c_str()), 0);
  lock.Release();
  EXPECT_EQ(tmux->WaitForExit(60s), kStandInExitCode) << Dump(*tmux);
  EXPECT_TRUE(SameBytes(Records(), ExpectedRecords(1, kLines)));
  ExpectTerminalRestored(workspace_);
}

// A FIFO at `path` fed `text` from a thread, and held open until Finish, so a
// run reading it never finds its end. Finish lets the writer end even when the
// reader has gone with data still to take: the feed drains it itself.
class SetupFeed {
 public:
  SetupFeed(const std::string& path, std::string text) {
    if (mkfifo(path.c_str(), 0644) != 0) return;
    // Opened for both, so neither open waits; the writer's own end is opened next.
    drain_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    writer_end_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (drain_ < 0 || writer_end_ < 0) return;
    writer_ = std::thread([this, text = std::move(text)] {
      std::size_t sent = 0;
      while (sent < text.size()) {
        const ssize_t count = write(writer_end_, text.data() + sent, text.size() - sent);
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
      }
      written_ = true;
    });
  }
  ~SetupFeed() { Finish(); }
  SetupFeed(const SetupFeed&) = delete;
  SetupFeed& operator=(const SetupFeed&) = delete;

  bool ready() const { return drain_ >= 0 && writer_end_ >= 0; }

  void Finish() {
    if (writer_.joinable()) {
      char bytes[65536];
      while (!written_) {
        if (read(drain_, bytes, sizeof bytes) <= 0) std::this_thread::sleep_for(1ms);
      }
      writer_.join();
    }
    for (int* fd : {&writer_end_, &drain_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

 private:
  int drain_ = -1;
  int writer_end_ = -1;
  std::atomic<bool> written_{false};
  std::thread writer_;
};

// SIGKILL gives the program no chance to clean up: what it leaves must still be
// whole records, and the next run in the same terminal must work and append
// after them.
TEST_F(FaultsTest, KilledMidConversionLeavesWholeRecordsAndTheNextRunAppends) {
  constexpr int kLines = 200000;
  // The setup file is a FIFO whose writer never closes it before the kill, so
  // however fast the run converts, the kill finds it converting.
  SetupFeed feed(workspace_.HostPath("SETUP.TXT"), SetupText(1, kLines));
  ASSERT_TRUE(feed.ready());
  workspace_.Write("SECOND.TXT", SetupText(900001, 3));
  TmuxOptions options;
  options.working_directory = workspace_.path();
  // The braces keep the shell's own "Killed" off the screen the test reads.
  // first-status is written before stty-killed appears, and stty-killed and
  // stty-after appear whole, so each is read complete once it exists.
  TmuxSession tmux("stty -g > stty-before; { " + SetupcnvCommand() +
                       "; echo $? > first-status; } 2>/dev/null; " +
                       WriteWhole("stty -g", "stty-killed") +
                       "; while [ ! -e go ]; do sleep 0.01; done; " + SetupcnvCommand() +
                       "; status=$?; " + WriteWhole("stty -g", "stty-after") + "; exit $status",
                   options);
  WaitForPrompt(tmux);
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    TmuxCursor cursor = tmux.Cursor();
    return cursor.row == 9 && cursor.column == 34 && cursor.visible;
  })) << Dump(tmux);
  const CellGrid first_screen = tmux.Cells();
  pid_t program = ProgramIn(workspace_);
  ASSERT_NE(program, 0);
  tmux.SendKeys({"Enter"});
  // Once the screen has shown a progress line: the records leave in batches,
  // and only what the screen has shown is sure to be in the file.
  ASSERT_TRUE(
      TmuxSession::WaitFor([&] { return tmux.Row(10).find(" Race# ") != std::string::npos; }, 30s))
      << Dump(tmux);
  ASSERT_EQ(kill(program, SIGKILL), 0);
  feed.Finish();
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return workspace_.Exists("stty-killed"); }));
  EXPECT_EQ(workspace_.Read("first-status"), "137\n");

  std::string killed = Records();
  ASSERT_LE(killed.size(), kLines * kRecordLength);
  int whole = static_cast<int>(killed.size() / kRecordLength);
  // Whole records: at most the one being written when the signal came is cut.
  EXPECT_TRUE(SameBytes(killed, ExpectedRecords(1, whole + 1).substr(0, killed.size())));
  // A line shown on the progress line had every line before it written.
  std::smatch shown;
  std::string progress;
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    progress = tmux.Row(10);
    return std::regex_search(progress, shown, std::regex("L(\\d{7}) Race#"));
  })) << Dump(tmux);
  EXPECT_GE(whole, std::stoi(shown[1]) - 1) << progress;

  workspace_.Write("go", "");
  // The second run draws its whole first screen over what the killed one left.
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return tmux.Cells() == first_screen; })) << Dump(tmux);
  tmux.SendText("SECOND.TXT");
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), kStandInExitCode) << Dump(tmux);
  EXPECT_TRUE(
      SameBytes(Records(), killed.substr(0, whole * kRecordLength) + ExpectedRecords(900001, 3)));
  // Raw mode is all a SIGKILL can leave; the second run gives back the mode it found.
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return workspace_.Exists("stty-after"); }));
  EXPECT_EQ(workspace_.Read("stty-after"), workspace_.Read("stty-killed"));
}

// A signal at a random point of a conversion. The records leave in batches, so
// the file holds whole records in order and, where SIGKILL cut a write short,
// one torn tail; SIGTERM lets the run write what it has converted, whole,
// before it dies by the signal. Either way every line before the one whose
// progress the screen showed last has its record in the file.
class KilledAtRandomTest : public FaultsTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledAtRandomTest, LeavesWholeRecordsOfAtLeastTheLinesTheScreenShowed) {
  constexpr int kLines = 200000;
  constexpr int kTrials = 4;
  const int signal = GetParam();
  workspace_.Write("SETUP.TXT", SetupText(1, kLines));
  const std::string expected = ExpectedRecords(1, kLines);
  const std::string records_path = workspace_.HostPath(DataFile("racesetu.fil"));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> point(0, kLines * 3LL / 4 * kRecordLength);
  for (int trial = 0; trial < kTrials; ++trial) {
    std::remove(records_path.c_str());
    const long long kill_at = point(random);
    SCOPED_TRACE("killed once the file reached " + std::to_string(kill_at) + " bytes");
    // The braces keep the shell's own word on the signal off the progress line.
    auto tmux = Start("{ " + SetupcnvCommand() + "; } 2>/dev/null");
    WaitForPrompt(*tmux);
    const pid_t program = tmux->ProgramPid();
    ASSERT_NE(program, 0);
    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(WaitForFileSize(records_path, kill_at)) << Dump(*tmux);
    // The conversion may have ended by the time the signal is sent: the signal
    // then goes to the main program the run became (the same process), never
    // to whatever the shell runs after it.
    const bool signalled = kill(program, signal) == 0;
    const std::optional<int> status = tmux->WaitForExit();
    ASSERT_TRUE(status.has_value()) << Dump(*tmux);
    const std::string records = Records();
    if (!signalled || *status == kStandInExitCode) {
      EXPECT_EQ(*status, kStandInExitCode);
      EXPECT_TRUE(SameBytes(records, expected)) << "the conversion ended before the signal";
      continue;
    }
    EXPECT_EQ(*status, 128 + signal);
    const std::size_t whole = records.size() / kRecordLength;
    EXPECT_TRUE(SameBytes(records, expected.substr(0, records.size())));
    if (signal != SIGKILL) {
      EXPECT_EQ(records.size() % kRecordLength, 0u) << "a handled signal tears no record";
    }
    std::smatch shown;
    const std::string progress = tmux->Row(10);
    // A handled signal shows the last line converted as it ends the run,
    // unless the terminal has fallen behind; a SIGKILL shows what it shows.
    if (std::regex_search(progress, shown, std::regex("L(\\d{7}) Race#"))) {
      EXPECT_GE(whole + 1, std::stoul(shown[1])) << progress;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledAtRandomTest, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) {
                           return info.param == SIGKILL ? "Sigkill" : "Sigterm";
                         });

}  // namespace
}  // namespace setupcnv::testing
