// Runs on a file system that keeps no locks (a preloaded shim fails every
// fcntl lock command with ENOLCK): a lock file beside racesetu.fil keeps them
// out of each other's way instead.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/lock_file_owner.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"

namespace setupcnv::testing {
namespace {

class NoLocksTest : public WorkspaceTest {
 protected:
  NoLocksTest() : WorkspaceTest("Arkle", MainProgram::kStandIn) {}

  // A headless run of `keys` with the shim preloaded.
  HeadlessOptions WithoutLocks(std::string keys, std::string tag = "run") const {
    HeadlessOptions options = Keys(std::move(keys));
    options.tag = std::move(tag);
    const std::string shim = SETUPCNV_NO_LOCKS_SHIM;
    options.in_child = [shim] {
      setenv("LD_PRELOAD", shim.c_str(), 1);
      // A sanitized program checks that its runtime comes first; the shim needs none of it.
      setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    };
    return options;
  }

  std::string LockFile() const { return workspace_.HostPath("racesetu.fil.lock"); }
  std::string LockText(pid_t pid) const { return ThisHost() + " " + std::to_string(pid) + "\n"; }
};

TEST_F(NoLocksTest, TwoRunsStartedTogetherKeepEveryRecordInWholeBlocks) {
  constexpr int kRuns = 2;
  constexpr int kLines = 20000;
  for (int run = 0; run < kRuns; ++run) {
    std::string text;
    for (int line = 0; line < kLines; ++line) text += SetupLine({{LineName(run, line)}}) + "\r\n";
    workspace_.Write("SETUP" + std::to_string(run) + ".TXT", text);
  }
  std::vector<std::unique_ptr<HeadlessRun>> runs;
  runs.reserve(kRuns);
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(std::make_unique<HeadlessRun>(
        workspace_.path(),
        WithoutLocks("setup" + std::to_string(run) + ".txt\nx", "run" + std::to_string(run))));
  }
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    HeadlessOutcome outcome = runs[run]->Finish();
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
  }
  const std::string file = workspace_.Read("racesetu.fil");
  ASSERT_EQ(file.size(), kRuns * kLines * kRecordLength);
  // Whichever came first, each run's records are one block in line order.
  const int first = file[kFirstNameOffset + 1] - '0';
  for (int block = 0; block < kRuns; ++block) {
    const int run = block == 0 ? first : 1 - first;
    for (int line = 0; line < kLines; ++line) {
      const std::size_t record =
          static_cast<std::size_t>(block) * kLines + static_cast<std::size_t>(line);
      const std::string expected = LineName(run, line);
      ASSERT_EQ(file.substr(record * kRecordLength + kFirstNameOffset, expected.size()), expected)
          << "record " << record + 1;
    }
  }
  EXPECT_FALSE(workspace_.Exists("racesetu.fil.lock"));
}

// A lock file whose run has died on this host holds nobody up; one whose run
// lives is waited for, as a lock is, and a run gives up after five seconds.
TEST_F(NoLocksTest, AStaleLockFileIsTakenOverAndALiveOneWaitedFor) {
  struct Case {
    std::string name;
    pid_t holder;
    bool removed_during_wait;
    int status;
    std::size_t records;
  };
  const Case cases[] = {
      {"stale", EndedPid(), false, kStandInExitCode, 1},
      {"live, gone during the wait", getpid(), true, kStandInExitCode, 1},
      {"live throughout", getpid(), false, kStandInExitCode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_.Write("racesetu.fil", "");
    workspace_.Write("racesetu.fil.lock", LockText(c.holder));
    const auto started = std::chrono::steady_clock::now();
    HeadlessRun run(workspace_.path(), WithoutLocks("\nx"));
    if (c.holder == getpid()) {
      const std::string waiting = workspace_.HostPath("racesetu.fil") +
                                  ": in use by another run (pid " + std::to_string(getpid()) +
                                  "): waiting up to 5 s\n";
      ASSERT_TRUE(TmuxSession::WaitFor([&] { return workspace_.Read("run.err") == waiting; }))
          << workspace_.Read("run.err");
      if (c.removed_during_wait) std::remove(LockFile().c_str());
    }
    HeadlessOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), c.records * kRecordLength) << outcome.err;
    if (c.records == 0) {
      EXPECT_NE(outcome.err.find("error 70 Permission denied (locked by another run)"),
                std::string::npos)
          << outcome.err;
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      EXPECT_EQ(workspace_.Read("racesetu.fil.lock"), LockText(c.holder)) << "not the run's own";
    } else {
      EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
      EXPECT_FALSE(workspace_.Exists("racesetu.fil.lock"));
    }
    std::remove(LockFile().c_str());
  }
}

// With neither a lock nor a lock file to be had, the run refuses to write
// where another run may write at the same moment.
TEST_F(NoLocksTest, NoLockFileInAReadOnlyDirectoryIsError70) {
  if (!CanRunUnprivileged(BinaryPath("setupcnv")))
    GTEST_SKIP() << "cannot run the program as an unprivileged user";
  ASSERT_LE(workspace_.DosPath().size() + 1, 20u);  // RootDir has 20 bytes
  workspace_.WriteConfig(workspace_.DosPath() + "\\", "DA");
  ASSERT_EQ(mkdir(workspace_.HostPath("DA").c_str(), 0755), 0);
  for (const char* name : {"DA/raceline.fil", "DA/names.idx", "DA/racesetu.fil"}) {
    workspace_.Write(name, "");
    chmod(workspace_.HostPath(name).c_str(), 0666);
  }
  chmod(workspace_.path().c_str(), 0777);  // for the stand-in's own files
  HeadlessOptions options = WithoutLocks("\nx");
  options.unprivileged = true;
  HeadlessOutcome outcome = RunHeadless(workspace_, options);
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  EXPECT_EQ(outcome.err, ErrorLine(70) + workspace_.HostPath("DA/racesetu.fil.lock") +
                             ": error 70 Permission denied (the file system keeps no locks, and no "
                             "lock file can be made: Permission denied)\n");
  EXPECT_EQ(workspace_.Read("DA/racesetu.fil"), "");
}

}  // namespace
}  // namespace setupcnv::testing
