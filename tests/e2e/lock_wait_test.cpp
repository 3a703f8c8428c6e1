// A run that waits for another run's lock on racesetu.fil says so in a row of
// the window, counting down, and puts the row back as it was once the lock
// comes; Esc or Ctrl+C gives the wait up. It holds no lock while its own setup
// file keeps it waiting, and a racesetu.fil it can never write is refused
// before any wait.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/held_lock.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"

namespace setupcnv::testing {
namespace {

constexpr int kWaitRow = 12;

std::string Lines(const std::vector<std::string>& first_names) {
  std::string text;
  for (const std::string& name : first_names) text += SetupLine({{name}}) + "\r\n";
  return text;
}

std::vector<std::string> FirstNames(const std::string& file) {
  std::vector<std::string> names;
  for (std::size_t offset = 0; offset + kRecordLength <= file.size(); offset += kRecordLength)
    names.push_back(file.substr(offset + kFirstNameOffset, 7));
  return names;
}

class LockWaitTest : public WorkspaceTest {
 protected:
  LockWaitTest() : WorkspaceTest("FIRST_1", MainProgram::kStandIn) {}
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_.Write("racesetu.fil", "");
  }
  std::string WaitText(int seconds) const {
    return "racesetu.fil in use by another run (pid " + std::to_string(getpid()) + "): waiting " +
           std::to_string(seconds) + " s";
  }
};

// The row counts down while the lock is held and is put back, glyphs and
// colours, once it comes. The setup file is a FIFO that has delivered one
// line: while it keeps the run waiting, another run converts at once.
TEST_F(LockWaitTest, TheWaitRowIsShownAndPutBackAndAFifoHoldsNoLock) {
  ASSERT_EQ(mkfifo(workspace_.HostPath("FEED.TXT").c_str(), 0644), 0);
  // Open for both, so the run's open finds a writer and no end of file comes early.
  const int feed = open(workspace_.HostPath("FEED.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const std::string first = Lines({"FIRST_1"});
  ASSERT_EQ(write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  workspace_.Write("SECOND.TXT", Lines({"SECOND1", "SECOND2"}));

  HeldLock lock(workspace_.HostPath("racesetu.fil"), LockOwner::kProcess);
  ASSERT_TRUE(lock.locked());
  auto tmux = StartIn(workspace_, SetupcnvCommand());
  WaitForPrompt(*tmux);
  const CellGrid before = tmux->Cells();
  tmux->SendText("feed.txt");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(WaitText(5))) << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, kWaitRow, 12, 10), "racesetu.f");
  ASSERT_TRUE(tmux->WaitForText(WaitText(3))) << Dump(*tmux);
  lock.Release();
  // Its first record written, the run waits for the FIFO's next line, and lets the lock go.
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    return !workspace_.Read("racesetu.fil").empty() &&
           Unlocked(workspace_.HostPath("racesetu.fil"));
  }));
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    return tmux->Cells()[kWaitRow - 1] == before[kWaitRow - 1];
  })) << Dump(*tmux);

  HeadlessOutcome second = RunHeadless(workspace_, Keys("second.txt\nx"));
  EXPECT_EQ(second.status, kStandInExitCode);
  EXPECT_EQ(second.err, "") << "it never waited";

  const std::string rest = Lines({"FIRST_2", "FIRST_3"});
  ASSERT_EQ(write(feed, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(feed);
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(FirstNames(workspace_.Read("racesetu.fil")),
            (std::vector<std::string>{"FIRST_1", "SECOND1", "SECOND2", "FIRST_2", "FIRST_3"}));
}

// The key that gives up is taken: the error screen waits for a key pressed
// after it has appeared, and nothing is written.
TEST_F(LockWaitTest, EscOrCtrlCGivesTheWaitUpWithError70) {
  for (const char* key : {"C-c", "Escape"}) {
    SCOPED_TRACE(key);
    HeldLock lock(workspace_.HostPath("racesetu.fil"), LockOwner::kProcess);
    ASSERT_TRUE(lock.locked());
    auto tmux = StartIn(workspace_, SetupcnvCommand());
    WaitForPrompt(*tmux);
    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(tmux->WaitForText(WaitText(5))) << Dump(*tmux);
    tmux->SendKeys({key});
    ASSERT_TRUE(tmux->WaitForText(ErrorLineOnScreen(70), std::chrono::milliseconds(3000)))
        << Dump(*tmux);
    EXPECT_TRUE(StillRunning(*tmux)) << "the error screen waits for its own key";
    tmux->SendKeys({"x"});
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
  }
}

// A racesetu.fil open for reading only can never take a record: error 75 at
// the first record, without waiting for the lock another run holds.
TEST_F(LockWaitTest, AReadOnlyFileIsRefusedWithoutWaiting) {
  if (!CanRunUnprivileged(BinaryPath("setupcnv")))
    GTEST_SKIP() << "cannot run the program as an unprivileged user";
  chmod(workspace_.path().c_str(), 0777);  // for the stand-in's own files
  chmod(workspace_.HostPath("racesetu.fil").c_str(), 0444);
  HeldLock lock(workspace_.HostPath("racesetu.fil"), LockOwner::kProcess);
  ASSERT_TRUE(lock.locked());
  HeadlessOptions options = Keys("\nx");
  options.unprivileged = true;
  HeadlessOutcome outcome = RunHeadless(workspace_, options);
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  // The refusal's own reason follows; what matters here is that no wait came before it.
  EXPECT_TRUE(outcome.err.starts_with(ErrorLine(75) + workspace_.HostPath("racesetu.fil") +
                                      ": error 75 Path/File access error ("))
      << outcome.err;
}

}  // namespace
}  // namespace setupcnv::testing
