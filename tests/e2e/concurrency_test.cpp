// Runs into the same racesetu.fil at once: each appends its records as one
// block or, having waited too long for the file, none at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/held_lock.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

class ConcurrencyTest : public WorkspaceTest {
 protected:
  ConcurrencyTest() : WorkspaceTest("Arkle", MainProgram::kStandIn) {}
  // What a run that waited too long for racesetu.fil writes to standard error: the error line,
  // and the line that says where.
  std::string LockedReport() const {
    return ErrorLine(70) + workspace_.HostPath("racesetu.fil") +
           ": error 70 Permission denied (locked by another run)\n";
  }
  // The line a run without a display writes as its wait for racesetu.fil begins, and the one
  // it writes as the wait ends.
  std::string WaitBegins() const {
    return workspace_.HostPath("racesetu.fil") + ": in use by another run: waiting up to 5 s\n";
  }
  // A run's standard error without the lines that say how its wait for the lock went.
  std::string WithoutWaitLines(const std::string& err) const {
    const std::string path = workspace_.HostPath("racesetu.fil");
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
      const std::size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
      const std::string line = err.substr(start, end - start);
      const bool wait_line = line.starts_with(path + ": in use by another run") ||
                             line.starts_with(path + ": got the lock after ") ||
                             line.starts_with(path + ": gave up waiting after ");
      if (!wait_line) kept += line;
      start = end;
    }
    return kept;
  }
};

TEST_F(ConcurrencyTest, SimultaneousRunsEachAppendOneWholeBlockOrNothing) {
  constexpr int kRuns = 4;
  constexpr int kLines = 20000;
  // A block of records already there stays first.
  workspace_.Write("racesetu.fil", std::string(kRecordLength, 'E'));
  for (int run = 0; run < kRuns; ++run) {
    std::string text;
    for (int line = 0; line < kLines; ++line) text += SetupLine({{LineName(run, line)}}) + "\r\n";
    workspace_.Write("SETUP" + std::to_string(run) + ".TXT", text);
  }
  std::vector<std::unique_ptr<HeadlessRun>> runs;
  for (int run = 0; run < kRuns; ++run) {
    HeadlessOptions options;
    options.keys = "setup" + std::to_string(run) + ".txt\nx";  // x: the key for an error line
    options.tag = "run" + std::to_string(run);
    runs.push_back(std::make_unique<HeadlessRun>(workspace_.path(), options));
  }
  std::vector<bool> succeeded(kRuns);
  for (int run = 0; run < kRuns; ++run) {
    HeadlessOutcome outcome = runs[run]->Finish();
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    const std::string report = WithoutWaitLines(outcome.err);
    ASSERT_TRUE(report.empty() || report == LockedReport()) << outcome.err;
    succeeded[run] = report.empty();
  }

  const std::string file = workspace_.Read("racesetu.fil");
  ASSERT_EQ(file.size() % kRecordLength, 0u);
  ASSERT_GE(file.size(), kRecordLength);
  EXPECT_EQ(file.substr(0, kRecordLength), std::string(kRecordLength, 'E'));
  // The records after the first, block by block, each block a whole run in line order.
  std::set<int> blocks;
  std::size_t record = 1;
  const std::size_t records = file.size() / kRecordLength;
  while (record < records) {
    std::string name = file.substr(record * kRecordLength + kFirstNameOffset, 10);
    ASSERT_EQ(name[0], 'R') << "record " << record + 1;
    int run = name[1] - '0';
    ASSERT_TRUE(run >= 0 && run < kRuns && !blocks.contains(run)) << name;
    ASSERT_LE(record + kLines, records) << "run " << run << " cut short";
    for (int line = 0; line < kLines; ++line, ++record) {
      std::string expected = LineName(run, line);
      ASSERT_EQ(file.substr(record * kRecordLength + kFirstNameOffset, expected.size()), expected)
          << "record " << record + 1;
    }
    blocks.insert(run);
  }
  for (int run = 0; run < kRuns; ++run)
    EXPECT_EQ(blocks.contains(run), succeeded[run]) << "run " << run;
  EXPECT_TRUE(std::ranges::any_of(succeeded, [](bool run_succeeded) { return run_succeeded; }));
}

TEST_F(ConcurrencyTest, ARunWaitsForTheFileUpToFiveSecondsThenReportsError70) {
  struct Case {
    std::string name;
    bool released;  // after a second; else held until the run has ended
    std::size_t records;
  };
  const Case cases[] = {
      {"released after a second", true, 2},
      {"held throughout", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace_.Write("racesetu.fil", std::string(kRecordLength, 'E'));
    HeldLock lock(workspace_.HostPath("racesetu.fil"), LockOwner::kDescription);
    ASSERT_TRUE(lock.locked());
    auto started = std::chrono::steady_clock::now();
    HeadlessRun run(workspace_.path(), Keys("\nx"));
    // It says so once it waits, and not before: the release comes during the wait.
    ASSERT_TRUE(TmuxSession::WaitFor([&] { return workspace_.Read("run.err") == WaitBegins(); }));
    if (c.released) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      lock.Release();
    }
    HeadlessOutcome outcome = run.Finish();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    const std::string path = workspace_.HostPath("racesetu.fil");
    EXPECT_TRUE(outcome.err.starts_with(
        WaitBegins() + path +
        (c.released ? ": got the lock after " : ": gave up waiting after 5 s\n")))
        << outcome.err;
    EXPECT_EQ(WithoutWaitLines(outcome.err), c.released ? "" : LockedReport());
    std::string file = workspace_.Read("racesetu.fil");
    ASSERT_EQ(file.size(), c.records * kRecordLength);
    EXPECT_EQ(file.substr(0, kRecordLength), std::string(kRecordLength, 'E'));
    if (c.released) {
      EXPECT_GE(took, std::chrono::milliseconds(1000));
    } else {
      EXPECT_GE(took, std::chrono::milliseconds(5000));
      EXPECT_LT(took, std::chrono::milliseconds(7000));
    }
  }
}

// The file is locked only for the append, so the run waits at its first record:
// the line is shown, and nothing is written.
TEST_F(ConcurrencyTest, ARunWaitingForTheFileAnswersSigterm) {
  HeldLock lock(workspace_.HostPath("racesetu.fil"), LockOwner::kDescription);
  ASSERT_TRUE(lock.locked());
  auto tmux = StartIn(workspace_, SetupcnvCommand());
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  EXPECT_TRUE(StillRunning(*tmux));
  ASSERT_TRUE(tmux->SignalProgram(SIGTERM));
  EXPECT_EQ(tmux->WaitForExit(std::chrono::milliseconds(1000)), 128 + SIGTERM) << Dump(*tmux);
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalRestored(workspace_));
  EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
}

}  // namespace
}  // namespace setupcnv::testing
