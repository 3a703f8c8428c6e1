// A setup file that delivers its lines slowly, a FIFO whose writer sends one
// line at a time: the run gathers its records in batches, yet each record is
// in racesetu.fil before the next line arrives, since the run writes them
// before it waits for more input. Headless and in a real terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kLines = 4;

std::uintmax_t Size(const Workspace& workspace, std::string_view name) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(workspace.HostPath(name), missing);
  return missing ? 0 : size;
}

// Polls the file, not the clock: a busy machine may take its time.
bool WaitForSize(const Workspace& workspace, std::string_view name, std::uintmax_t size) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (Size(workspace, name) < size) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::string Line(int n) {
  SetupLineFields fields;
  fields.names = {"horse " + std::to_string(n)};
  fields.race_number = " " + std::to_string(n);
  return SetupLine(fields) + "\r\n";
}

TEST(SlowInputTest, EachRecordIsInTheFileBeforeTheNextLineArrives) {
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "in a terminal");
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    ASSERT_EQ(mkfifo(workspace.HostPath("SETUP.TXT").c_str(), 0644), 0);
    std::unique_ptr<HeadlessRun> run;
    std::unique_ptr<TmuxSession> tmux;
    if (headless) {
      run = std::make_unique<HeadlessRun>(workspace.path(), Keys("\n"));
    } else {
      tmux = StartIn(workspace, SetupcnvCommand());
      ASSERT_NO_FATAL_FAILURE(WaitForPrompt(*tmux));
      tmux->SendKeys({"Enter"});
    }
    // Opening the writing end waits for the run to open the reading end.
    const int writer = open(workspace.HostPath("SETUP.TXT").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    for (int n = 1; n <= kLines; ++n) {
      const std::string line = Line(n);
      ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      EXPECT_TRUE(WaitForSize(workspace, "racesetu.fil", n * kRecordLength))
          << "record " << n << " is not in the file while the run waits for line " << n + 1;
      EXPECT_EQ(Size(workspace, "racesetu.fil"), n * kRecordLength);
    }
    close(writer);
    if (headless) {
      EXPECT_EQ(run->Finish().status, kStandInExitCode);
    } else {
      EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    }
    const std::string records = workspace.Read("racesetu.fil");
    ASSERT_EQ(records.size(), kLines * kRecordLength);
    for (int n = 1; n <= kLines; ++n) {
      EXPECT_EQ(records.substr((n - 1) * kRecordLength + kFirstNameOffset, 8),
                "HORSE " + std::to_string(n) + " ");
    }
  }
}

}  // namespace
}  // namespace setupcnv::testing
