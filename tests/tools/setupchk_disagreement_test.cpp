// setupchk against the program itself (see differential.h), where a checker
// that foresees a run from stat and access checks goes wrong: the host refuses
// or waits in ways only the real call meets, the limits and rights of the
// process, the prompt's line editor and the hand-off. Each workspace's data
// directory is the working directory and its SETUP.TXT holds three good lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "e2e/workspace.h"
#include "tools/beside.h"
#include "tools/differential.h"

namespace setupcnv::testing {
namespace {

namespace fs = std::filesystem;

// Why the case cannot be made here, or nothing.
using Skip = std::optional<std::string>;

#if defined(__SANITIZE_ADDRESS__)
// The programs under test are built with the sanitizers too.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct DisagreementCase {
  const char* name;
  std::function<Skip(const Workspace&)> prepare;
  Differential how{};
  // Claims beyond the outcome: what setupchk says, and how soon.
  std::function<void(const Comparison&)> check{};
  // Gives back what the scratch directory could not remove.
  std::function<void(const Workspace&)> undo{};
  friend void PrintTo(const DisagreementCase& c, std::ostream* out) { *out << c.name; }
};

std::string TwoRecords() { return std::string(2 * kRecordLength, 'r'); }

Skip WriteRecords(const Workspace& w) {
  w.Write("racesetu.fil", TwoRecords());
  return std::nullopt;
}

Skip Nothing(const Workspace&) { return std::nullopt; }

Skip Link(const Workspace& w, const char* name, const char* target) {
  fs::remove(w.HostPath(name));
  fs::create_symlink(target, w.HostPath(name));
  return std::nullopt;
}

// The fault made once and taken away again, to learn whether it can be made here.
Skip TryBeside(const Beside& beside, const Workspace& w, const char* what) {
  const pid_t pid = beside(w);
  if (pid < 0) return std::string("cannot make ") + what + " here";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

pid_t LockRacesetuFil(const Workspace& w) { return StartLockHolder(w.HostPath("racesetu.fil")); }

// racesetu.fil is a copy of a program that runs all through both runs.
Skip CopyOfARunningProgram(const Workspace& w) {
  const std::string sleep = fs::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep";
  std::error_code failed;
  fs::copy_file(sleep, w.HostPath("racesetu.fil"), failed);
  if (failed) return "no sleep(1) to copy: " + failed.message();
  chmod(w.HostPath("racesetu.fil").c_str(), 0755);
  const pid_t running = StartRunningCopy(w.HostPath("racesetu.fil"));
  if (running < 0) return std::string("the copy of sleep(1) does not run");
  const int fd = open(w.HostPath("racesetu.fil").c_str(), O_WRONLY);
  const int refusal = errno;
  if (fd >= 0) close(fd);
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  if (fd >= 0 || refusal != ETXTBSY)
    return std::string("this kernel lets a running program be opened for writing");
  return std::nullopt;
}

// chattr +a, without the chattr program.
bool SetAppendOnly(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return done;
}

Skip AppendOnly(const Workspace& w) {
  WriteRecords(w);
  if (!SetAppendOnly(w.HostPath("racesetu.fil"), true))
    return std::string("cannot make a file append-only here: ") + std::strerror(errno);
  return std::nullopt;
}

Skip UnixSocket(const Workspace& w) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = w.HostPath("racesetu.fil");
  if (path.size() >= sizeof address.sun_path) return std::string("the socket's path is too long");
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // Bound and closed again, the socket stays as an entry that no open can take.
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  if (!bound) return std::string("cannot bind a Unix socket here");
  return std::nullopt;
}

Skip Unprivileged(const Workspace&) { return UnprivilegedUnavailable(); }

Skip Utf8Locale(const Workspace& w) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return std::string("no C.UTF-8 locale");
  std::setlocale(LC_ALL, "C");
  w.Write("caf\xC3\xA9.txt", ThreeLines());
  return std::nullopt;
}

// The files that the prompt's line editor makes of each typed line: a Tab
// types spaces up to column 8.
Skip EditedName(const Workspace& w) {
  w.Write("A.TXT", ThreeLines());
  w.Write("A       .TXT", ThreeLines());
  return std::nullopt;
}

Differential Typed(std::string typed) { return {.typed = std::move(typed)}; }

Differential Under(Conditions conditions) { return {.conditions = std::move(conditions)}; }

Differential With(Beside beside) { return {.beside = std::move(beside)}; }

const DisagreementCase kCases[] = {
    {"FifoWhoseWriterComesLate",
     [](const Workspace& w) {
       return mkfifo(w.HostPath("F.TXT").c_str(), 0644) == 0 ? Skip() : Skip("no FIFO here");
     },
     {.typed = "F.TXT",
      .beside =
          [](const Workspace& w) { return StartLateWriter(w.HostPath("F.TXT"), ThreeLines()); }}},
    {"NameWithALetterOutsideAscii",
     Utf8Locale,
     {.typed = "caf\xC3\xA9.txt", .conditions = {.locale = "C.UTF-8"}}},
    {"RacesetuFilEndsInAnIncompleteRecord",
     [](const Workspace& w) {
       w.Write("racesetu.fil", TwoRecords() + std::string(94, 'z'));
       return Skip();
     },
     {},
     [](const Comparison& c) {
       EXPECT_NE(c.checker_out.find("racesetu.fil: warning: it ends in 94 bytes of an incomplete "
                                    "record, which the next record writes over\n"),
                 std::string::npos)
           << c.checker_out;
     }},
    {"TypedRacelineFilThatTheRunCreates", Nothing, Typed("raceline.fil")},
    {"TypedNamesIdxThatTheRunCreates", Nothing, Typed("NAMES.IDX")},
    {"RacesetuFilLinkedIntoAMissingDirectory",
     [](const Workspace& w) { return Link(w, "racesetu.fil", "nodir/x.fil"); }},
    {"FwconfigSysLinkedIntoAMissingDirectory",
     [](const Workspace& w) { return Link(w, "fwconfig.sys", "nodir/cfg"); }},
    {"RacesetuFilLockedByAnotherProgram", WriteRecords, With(LockRacesetuFil),
     [](const Comparison& c) {
       EXPECT_LT(c.checker_seconds, 4.0) << "setupchk waited as a run waits";
       EXPECT_NE(c.checker_out.find("pid " + std::to_string(c.beside_pid)), std::string::npos)
           << c.checker_out;
     }},
    {"RacesetuFilReadOnlyAndLocked",
     [](const Workspace& w) {
       WriteRecords(w);
       chmod(w.HostPath("racesetu.fil").c_str(), 0444);
       return Skip();
     },
     With(LockRacesetuFil)},
    {"RacesetuFilReadOnlyAndLockedAsAUser",
     [](const Workspace& w) {
       WriteRecords(w);
       chmod(w.HostPath("racesetu.fil").c_str(), 0444);
       return UnprivilegedUnavailable();
     },
     {.conditions = {.unprivileged = true}, .beside = LockRacesetuFil}},
    {"UmaskWithoutWriteBitsAndNoDataFiles", Unprivileged,
     Under({.unprivileged = true, .umask = 0222})},
    {"SixDescriptors",
     [](const Workspace& w) {
       // sh moves a script's descriptor above 9, which the limit refuses; perl
       // (perl-base, on every Debian) reads it where it is.
       w.Write("flngwrks", "#!/usr/bin/perl\nexit 42;\n");
       if (kSanitized) {
         return Skip(
             "the sanitizers' own checks need descriptors of their own, and report a "
             "false fault when the limit leaves none");
       }
       return Skip();
     },
     Under({.open_files = 6})},
    {"FileSizeLimitInsideTheThirdRecord", Nothing, Under({.file_size = 2 * kRecordLength + 100})},
    {"MainProgramMissing",
     [](const Workspace& w) {
       fs::remove(w.HostPath("flngwrks"));
       return Skip();
     }},
    {"MainProgramADirectory",
     [](const Workspace& w) {
       fs::remove(w.HostPath("flngwrks"));
       w.MakeDirectory("flngwrks");
       return Skip();
     }},
    {"MainProgramNotExecutable",
     [](const Workspace& w) {
       chmod(w.HostPath("flngwrks").c_str(), 0644);
       return Skip();
     }},
    // The prompt takes 255 characters and drops the rest.
    {"NameOf256Characters", EditedName, Typed("A.TXT" + std::string(250, ' ') + "|")},
    {"TabInTheName", EditedName, Typed("A\t.TXT")},
    {"BackspaceInTheName", EditedName, Typed("AB\b.TXT")},
    {"EscInTheName", EditedName,
     Typed("XYZ\x1b"
           "A.TXT")},
    {"CtrlUInTheName", EditedName,
     Typed("XYZ\x15"
           "A.TXT")},
    {"NoFwconfigSysAndSetupTxtEndless",
     [](const Workspace& w) {
       fs::remove(w.HostPath("fwconfig.sys"));
       return Link(w, "SETUP.TXT", "/dev/zero");
     },
     {.checker_timeout_seconds = 10}},
    {"RacesetuFilAUnixSocket", UnixSocket},
    {"RacesetuFilLinkedToTheTerminal",
     [](const Workspace& w) { return Link(w, "racesetu.fil", "/dev/tty"); }},
    {"RacesetuFilARunningProgram", CopyOfARunningProgram,
     With([](const Workspace& w) { return StartRunningCopy(w.HostPath("racesetu.fil")); })},
    {"RacesetuFilAppendOnly",
     AppendOnly,
     {},
     {},
     [](const Workspace& w) { SetAppendOnly(w.HostPath("racesetu.fil"), false); }},
    {"RacesetuFilUnderAReadLease",
     [](const Workspace& w) {
       WriteRecords(w);
       return TryBeside(
           [](const Workspace& v) { return StartLeaseHolder(v.HostPath("racesetu.fil")); }, w,
           "a read lease");
     },
     With([](const Workspace& w) { return StartLeaseHolder(w.HostPath("racesetu.fil")); })},
};

class SetupchkDisagreementTest : public ::testing::TestWithParam<DisagreementCase> {};

TEST_P(SetupchkDisagreementTest, ForeseesTheRun) {
  const DisagreementCase& c = GetParam();
  Workspace workspace;
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();
  workspace.Write("SETUP.TXT", ThreeLines());
  if (const Skip skip = c.prepare ? c.prepare(workspace) : Skip()) {
    if (c.undo) c.undo(workspace);
    GTEST_SKIP() << *skip;
  }
  const Comparison comparison = ExpectSetupchkForesees(workspace, c.how);
  if (c.check) c.check(comparison);
  if (c.undo) c.undo(workspace);
}

INSTANTIATE_TEST_SUITE_P(Setupchk, SetupchkDisagreementTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace setupcnv::testing
