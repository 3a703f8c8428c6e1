// Power cuts during a run, rebuilt from its traced file-system calls: every
// state racesetu.fil can be left in holds the old records, then the run's
// records in order, then at most one torn tail, and keeps whatever the run
// had said was in; a later run on such a state converts as it should. A run
// whose syncs do nothing is caught.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crash/crash_check.h"
#include "crash/crash_states.h"
#include "crash/file_trace.h"
#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/shims/sync_faults.h"
#include "support/strace.h"

namespace setupcnv::testing {
namespace {

constexpr CrashModel kModels[] = {CrashModel::kOrderedPrefix, CrashModel::kBlockSubset};

const char* ModelName(CrashModel model) {
  return model == CrashModel::kOrderedPrefix ? "ordered prefixes" : "block subsets";
}

// `count` setup lines, each its own first name, so that records out of order show.
std::string SetupLines(int count, const std::string& stem) {
  std::string setup;
  for (int k = 1; k <= count; ++k) setup += SetupLine({{stem + " " + std::to_string(k)}}) + "\r\n";
  return setup;
}

std::string TypeMismatchLine() {
  SetupLineFields bad;
  bad.race_number = "+&";  // error 13
  return SetupLine(bad) + "\r\n";
}

std::string Joined(const std::vector<std::string>& lines, std::size_t at_most = 8) {
  std::string text;
  for (std::size_t k = 0; k < lines.size() && k < at_most; ++k) text += lines[k] + "\n";
  if (lines.size() > at_most) text += "... " + std::to_string(lines.size() - at_most) + " more\n";
  return text;
}

struct Scenario {
  const char* name;
  std::optional<std::string> racesetu;  // before the run; nullopt: no data files at all
  std::string setup;
  int status;
};

struct TracedRun {
  std::vector<FileEvent> events;
  TracedFile file;
  RecordsExpected expected;
  std::string final_bytes;
};

class CrashStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const UsableStrace strace = FindUsableStrace();
    if (!strace.path) GTEST_SKIP() << strace.why_not;
    strace_ = *strace.path;
  }

  // Runs the scenario headless under strace in a fresh workspace.
  TracedRun Trace(const Scenario& scenario, const char* sync_fault = "") {
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    if (scenario.racesetu) {
      workspace.Write("racesetu.fil", *scenario.racesetu);
      workspace.Write("raceline.fil", "");
      workspace.Write("names.idx", "");
    }
    workspace.Write("SETUP.TXT", scenario.setup);
    const std::string trace = workspace.HostPath("trace");
    HeadlessOptions options = Keys("\nx");
    const EnvironmentList environment = SyncFaultsEnvironment(sync_fault);
    options.in_child = [&] { ExportEnvironment(environment); };
    options.run_under = TraceArguments(trace);
    options.run_under.insert(options.run_under.begin(), strace_);
    const HeadlessOutcome outcome = RunHeadless(workspace, options);
    EXPECT_EQ(outcome.status, scenario.status) << outcome.err;

    TracedRun run;
    run.events = ParseFileTrace(workspace.Read("trace"));
    // The host's own spelling of the directory, as strace names descriptors.
    run.file.path = std::filesystem::canonical(workspace.path()).string() + "/racesetu.fil";
    run.file.initial = scenario.racesetu;
    run.file.record_length = kRecordLength;
    run.final_bytes = workspace.Read("racesetu.fil");
    const std::string initial = scenario.racesetu.value_or("");
    const std::size_t old_whole = initial.size() / kRecordLength * kRecordLength;
    run.expected.record_length = kRecordLength;
    run.expected.old_records = initial.substr(0, old_whole);
    run.expected.run_records = run.final_bytes.substr(std::min(old_whole, run.final_bytes.size()));
    return run;
  }

  std::string strace_;
};

const Scenario kScenarios[] = {
    {"three old records, forty lines", std::string(3 * kRecordLength, 'O'), SetupLines(40, "Run"),
     kStandInExitCode},
    {"an old torn tail, forty lines", std::string(2 * kRecordLength + 100, 'T'),
     SetupLines(40, "Run"), kStandInExitCode},
    {"no data files yet, twenty lines", std::nullopt, SetupLines(20, "Run"), kStandInExitCode},
    {"error 13 after twenty lines", std::string(kRecordLength, 'O'),
     SetupLines(20, "Run") + TypeMismatchLine(), kStandInExitCode},
    // Past the batches of a fast append and the write-back steps of a long one.
    {"three hundred lines", std::string(kRecordLength, 'O'), SetupLines(300, "Run"),
     kStandInExitCode},
};

TEST_F(CrashStateTest, EveryStateAPowerCutLeavesHoldsWholeRecordsInOrder) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const TracedRun run = Trace(scenario);
    ASSERT_EQ(run.expected.run_records.size() % kRecordLength, 0U);
    ASSERT_GT(run.expected.run_records.size(), 0U);
    EXPECT_EQ(Joined(UnsyncedAtSyncPoints(run.events, run.file)), "");
    for (CrashModel model : kModels) {
      SCOPED_TRACE(ModelName(model));
      const std::vector<CrashState> states = CrashStates(run.events, run.file, model);
      // At least a state per record, or per 4 KiB block.
      const std::size_t per = model == CrashModel::kOrderedPrefix ? kRecordLength : 4096;
      EXPECT_GT(states.size(), run.expected.run_records.size() / per);
      EXPECT_EQ(Joined(BadStates(states, run.expected, model, run.file.initial.value_or(""))), "");
    }
  }
}

// A run whose syncs do nothing looks the same on the screen and in the file;
// only a power cut after the hand-off tells, and the checker must say so.
TEST_F(CrashStateTest, SyncsThatDoNothingAreCaught) {
  const Scenario& scenario = kScenarios[0];
  const TracedRun run = Trace(scenario, "noop");
  EXPECT_EQ(run.final_bytes.size(), 43 * kRecordLength);
  const std::string unsynced = Joined(UnsyncedAtSyncPoints(run.events, run.file));
  EXPECT_NE(unsynced.find("at the hand-off, 10120 bytes written since the last sync"),
            std::string::npos)
      << unsynced;
  for (CrashModel model : kModels) {
    SCOPED_TRACE(ModelName(model));
    const std::string bad = Joined(BadStates(CrashStates(run.events, run.file, model), run.expected,
                                             model, run.file.initial.value_or("")));
    EXPECT_NE(bad.find("it lacks records written before the run said they were in"),
              std::string::npos)
        << bad;
  }
}

// A later run on what a power cut left: the whole records stay, a torn tail
// is written over, and the new records follow, whole and in order.
TEST_F(CrashStateTest, ALaterRunOnALeftStateAppendsAfterItsWholeRecords) {
  const TracedRun run = Trace(kScenarios[1]);
  std::vector<CrashState> sample;
  for (CrashModel model : kModels) {
    const std::vector<CrashState> states = CrashStates(run.events, run.file, model);
    // Spread over the run: its start, its middle, and its end, torn tails among them.
    for (std::size_t k = 0; k < states.size(); k += std::max<std::size_t>(1, states.size() / 4))
      sample.push_back(states[k]);
    sample.push_back(states.back());
  }
  const std::string later_setup = SetupLines(2, "Later");
  Workspace reference;
  reference.WriteConfig("", "");
  reference.WriteStandIn();
  reference.Write("SETUP.TXT", later_setup);
  ASSERT_EQ(RunHeadless(reference, Keys("\n")).status, kStandInExitCode);
  const std::string later_records = reference.Read("racesetu.fil");
  ASSERT_EQ(later_records.size(), 2 * kRecordLength);

  for (const CrashState& state : sample) {
    SCOPED_TRACE(state.label);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", later_setup);
    if (state.exists) workspace.Write("racesetu.fil", state.bytes);
    ASSERT_EQ(RunHeadless(workspace, Keys("\n")).status, kStandInExitCode);
    const std::size_t whole = state.bytes.size() / kRecordLength * kRecordLength;
    EXPECT_EQ(workspace.Read("racesetu.fil"), state.bytes.substr(0, whole) + later_records);
  }
}

}  // namespace
}  // namespace setupcnv::testing
