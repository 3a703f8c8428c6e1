// What a run writes is on the disk before it hands off or shows an error: its
// system calls, as strace sees them, sync racesetu.fil after the last record,
// and sync the directory of every file the run created.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/strace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// One traced call: its name and what it was made on, the host path of its
// descriptor (strace -y) or, for execve, the program.
struct Call {
  std::string name;
  std::string target;
};

std::vector<Call> ReadTrace(const std::string& text) {
  static const std::regex kCall(R"re(^\d+ +(\w+)\((?:\d+<([^>]*)>|"([^"]*)"))re");
  std::vector<Call> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, kCall))
      calls.push_back({match[1], match[2].matched ? match[2].str() : match[3].str()});
  }
  return calls;
}

bool IsSync(const Call& call) { return call.name == "fdatasync" || call.name == "fsync"; }

class DurabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const UsableStrace strace = FindUsableStrace();
    if (!strace.path) GTEST_SKIP() << strace.why_not;
    strace_ = *strace.path;
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
    // The host's own spelling of the directory, as strace names descriptors.
    directory_ = std::filesystem::canonical(workspace_.path()).string();
  }

  // Runs setupcnv headless under strace and gives back its calls.
  std::vector<Call> TracedRun(const std::string& keys) {
    const std::string trace = directory_ + "/trace";
    HeadlessOptions options = Keys(keys);
    // strace starts the program as the run would have.
    options.run_under = {strace_, "-f",  "-y", "-qq",
                         "-o",    trace, "-e", "trace=write,fsync,fdatasync,execve"};
    HeadlessOutcome outcome = RunHeadless(workspace_, options);
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    return ReadTrace(workspace_.Read("trace"));
  }

  std::string strace_;
  std::string directory_;
  Workspace workspace_;
};

TEST_F(DurabilityTest, RecordsAreSyncedBeforeTheHandOffOrTheErrorAndANewFilesDirectoryToo) {
  SetupLineFields bad;
  bad.race_number = "+&";  // error 13
  const std::string good = SetupLine({}) + "\r\n";
  struct Case {
    std::string name;
    bool data_files_there;
    std::string setup;
    std::string waits_at;  // the call the records' sync must come before
    std::size_t records;
  };
  const Case cases[] = {
      {"hand-off, data files created", false, good + good, "execve", 2},
      {"hand-off, data files there", true, good + good, "execve", 3},
      {"error 13 after two records", true, good + good + SetupLine(bad) + "\r\n", "write", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"racesetu.fil", "raceline.fil", "names.idx"})
      std::filesystem::remove(workspace_.HostPath(file));
    if (c.data_files_there) {
      workspace_.Write("racesetu.fil", std::string(kRecordLength, 'E'));
      workspace_.Write("raceline.fil", "");
      workspace_.Write("names.idx", "");
    }
    workspace_.Write("SETUP.TXT", c.setup);
    const std::vector<Call> calls = TracedRun("\nx");
    ASSERT_EQ(workspace_.Read("racesetu.fil").size(), c.records * kRecordLength);

    const std::string racesetu = directory_ + "/racesetu.fil";
    const auto is_record = [&](const Call& call) {
      return call.name == "write" && call.target == racesetu;
    };
    const auto last_record = std::find_if(calls.rbegin(), calls.rend(), is_record).base();
    ASSERT_NE(last_record, calls.begin()) << "no record written";
    // The hand-off's execve, or the error line's write to standard error.
    const std::string program = directory_ + "/flngwrks";
    const auto waits = std::find_if(last_record, calls.end(), [&](const Call& call) {
      return call.name == c.waits_at &&
             (call.name == "execve" ? call.target == program : call.target.ends_with("run.err"));
    });
    ASSERT_NE(waits, calls.end()) << "no " << c.waits_at << " after the last record";
    EXPECT_TRUE(
        std::any_of(last_record, waits,
                    [&](const Call& call) { return IsSync(call) && call.target == racesetu; }))
        << "racesetu.fil is not synced between its last record and the " << c.waits_at;

    const bool directory_synced = std::any_of(calls.begin(), waits, [&](const Call& call) {
      return IsSync(call) && call.target == directory_;
    });
    EXPECT_EQ(directory_synced, !c.data_files_there);
  }
}

}  // namespace
}  // namespace setupcnv::testing
