// Runs without a terminal: no controlling tty, keys from standard input.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// Runs the program with its keys in a file and checks the exit status, the captured output and the
// racesetu.fil it leaves. The fixture adds OTHER.TXT beside the base class's setup file, so the
// first name in the first record shows which of the two was read. RunHeadless returns only after
// the process has ended, so a test changes the workspace before it and can read results straight
// after.
class HeadlessTest : public WorkspaceTest {
 protected:
  HeadlessTest() : WorkspaceTest("Arkle", MainProgram::kStandIn) {}
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_.Write("OTHER.TXT", SetupLine({{"Mill Reef"}, "F", "05", "1"}) + "\r\n");
  }
};

TEST_F(HeadlessTest, TypedNameComesFromStandardInput) {
  struct Case {
    std::string keys;
    std::string first_name;
  };
  const Case cases[] = {
      {"", "ARKLE"},    // input that runs out is Enter: the default file
      {"\n", "ARKLE"},  // LF is Enter
      {"other.txt\n", "MILL REEF"},
      {"other.txt", "MILL REEF"},       // ends with the input
      {"otx\bher.txt\n", "MILL REEF"},  // Backspace edits as at the keyboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // New records go after those already present, so a file left by the previous case would fail
    // the one-record size check.
    std::remove(workspace_.HostPath("racesetu.fil").c_str());
    HeadlessOutcome outcome = RunHeadless(workspace_, Keys(c.keys));
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    std::string file = workspace_.Read("racesetu.fil");
    // Must stop the test on a short file, since substr throws when the offset lies past the end.
    ASSERT_EQ(file.size(), kRecordLength);
    EXPECT_EQ(file.substr(kFirstNameOffset, 20).substr(0, c.first_name.size()), c.first_name);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(HeadlessTest, ErrorLineAlsoGoesToStandardErrorAndRunOutInputEndsWithOne) {
  workspace_.Write("SETUP.TXT", "");
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, ErrorLine(62) + "SETUP.TXT:1: error 62 Input past end of file\n");
  EXPECT_FALSE(workspace_.Exists("handoff-args.txt"));
}

TEST_F(HeadlessTest, ErrorWaitTakesTheNextByteAsTheKey) {
  workspace_.Write("SETUP.TXT", "");
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("\nx"));
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
}

TEST_F(HeadlessTest, FatalReportGoesToStandardOutput) {
  std::remove(workspace_.HostPath("flngwrks").c_str());
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("\n"));
  EXPECT_EQ(outcome.status, 255);
  EXPECT_TRUE(outcome.out.starts_with(
      "\r\nFile not found in line No line number in module SETUPCNV at address "))
      << outcome.out;
  EXPECT_EQ(outcome.out.find("Hit any key"), std::string::npos);
}

TEST_F(HeadlessTest, CtrlCFromStandardInputIsTheBreakEnd) {
  // The hex escape ends at r; a letter from a to f there would be read as part of it.
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("SET\x03rest\n"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "*Break*");
  EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
}

}  // namespace
}  // namespace setupcnv::testing
