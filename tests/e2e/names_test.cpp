// Which host files the program's names find: never a backup that only looks
// like one of the program's own files, and every file from a deep working
// directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"

namespace setupcnv::testing {
namespace {

// Runs the program headless in temporary workspaces and judges it by its exit status, its output
// and the files left behind. The first test is a table: a case's prepare step swaps a real file
// for a similarly named one, and the checks after the run follow from the case's status and
// racesetu fields. The second moves the input files into a deep directory and runs there once per
// spelling of the setup file's name.
TEST(NamesTest, ABackupThatLooksLikeTheProgramsFileIsNeverTakenForIt) {
  struct Case {
    std::string name;
    std::function<void(const Workspace&)> prepare;
    // kStandInExitCode shows that the hand-off took place, even after a failed conversion; 255
    // that it did not.
    int status;
    std::string racesetu;  // racesetu.fil afterwards
  };
  const std::string record = SetupLine({{"Arkle"}}) + "\r\n";
  const Case cases[] = {
      {"racesetu.fil~ with racesetu.fil missing: a new racesetu.fil",
       [](const Workspace& w) { w.Write("racesetu.fil~", std::string(kRecordLength, 'B')); },
       kStandInExitCode, "ARKLE"},
      {"FWCONFIG.SYS~ with fwconfig.sys missing: a new empty fwconfig.sys, so error 64",
       [](const Workspace& w) {
         w.Write("FWCONFIG.SYS~", w.Read("fwconfig.sys"));
         std::filesystem::remove(w.HostPath("fwconfig.sys"));
       },
       kStandInExitCode, ""},
      {"SETUP.TXT~ with SETUP.TXT missing: file not found, nothing converted",
       [&](const Workspace& w) {
         std::filesystem::rename(w.HostPath("SETUP.TXT"), w.HostPath("SETUP.TXT~"));
       },
       kStandInExitCode, ""},
      {"SETUP.TXT# with SETUP.TXT missing: likewise",
       [&](const Workspace& w) {
         std::filesystem::rename(w.HostPath("SETUP.TXT"), w.HostPath("SETUP.TXT#"));
       },
       kStandInExitCode, ""},
      {"flngwrks.exe~ in place of flngwrks: the main program is missing",
       [](const Workspace& w) {
         std::filesystem::rename(w.HostPath("flngwrks"), w.HostPath("flngwrks.exe~"));
       },
       255, "ARKLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", record);
    // Comes after the writes above, because the cases rename or copy files those have made.
    c.prepare(workspace);
    // Taken between prepare and the run, so the comparison at the end shows whether the run
    // changed a look-alike.
    std::map<std::string, std::string> look_alikes;
    for (const auto& entry : std::filesystem::directory_iterator(workspace.path())) {
      std::string name = entry.path().filename().string();
      if (name.find_first_of("~#") != std::string::npos) look_alikes[name] = workspace.Read(name);
    }

    HeadlessOutcome outcome = RunHeadless(workspace, Keys("\nx"));
    EXPECT_EQ(outcome.status, c.status) << outcome.err << outcome.out;
    const std::string file = workspace.Read("racesetu.fil");
    if (c.racesetu.empty()) {
      EXPECT_EQ(file, "");
    } else {
      EXPECT_EQ(file.size(), kRecordLength);
      // EXPECT_EQ on the size does not stop the test, and substr throws when its start lies past
      // the end; min keeps a short file an ordinary failure.
      EXPECT_EQ(file.substr(std::min(kFirstNameOffset, file.size()), c.racesetu.size()),
                c.racesetu);
    }
    if (c.status == 255) {
      EXPECT_TRUE(outcome.out.starts_with("\r\nFile not found in ")) << outcome.out;
      EXPECT_FALSE(workspace.Exists("handoff-args.txt"));
    }
    EXPECT_TRUE(workspace.Exists("fwconfig.sys"));
    // The 106 bytes of configuration sit in one of the two files: in the backup when fwconfig.sys
    // was created anew and empty, otherwise in fwconfig.sys itself.
    EXPECT_EQ(workspace.Read("FWCONFIG.SYS~").size() + workspace.Read("fwconfig.sys").size(), 106u);
    // The look-alikes are neither read for the program's files nor written nor started.
    for (const auto& [name, contents] : look_alikes) EXPECT_EQ(workspace.Read(name), contents);
  }
}

TEST(NamesTest, ADeepWorkingDirectoryConvertsAndHandsOff) {
  Workspace workspace;
  // Each round adds 27 characters: a workspace path of 20 takes six rounds, 20 + 162 = 182.
  std::string deep;
  while (workspace.path().size() + deep.size() < 160) deep += "/a-directory-of-a-long-name";
  // Without its leading slash, deep serves as a name relative to the workspace.
  deep.erase(0, 1);
  workspace.MakeDirectory(deep);
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();
  workspace.Write("SETUP.TXT", SetupLine({{"Arkle"}}) + "\r\n");
  // Moved rather than copied, so a run that looked in the workspace's top directory would find
  // none of them.
  for (const char* file : {"fwconfig.sys", "flngwrks", "SETUP.TXT"})
    std::filesystem::rename(workspace.HostPath(file), workspace.HostPath(deep + "/" + file));
  const std::string working = workspace.HostPath(deep);
  ASSERT_GE(working.size(), 160u);

  struct Case {
    std::string keys;
  };
  // The default name, a lower-case one and a DOS path with a backslash all have to reach the same
  // SETUP.TXT.
  for (const Case& c : {Case{"\n"}, Case{"setup.txt\n"}, Case{".\\SETUP.TXT\n"}}) {
    SCOPED_TRACE(c.keys);
    HeadlessOptions options = Keys(c.keys + "x");
    options.arguments = {"handed", "off"};
    HeadlessRun run(working, options);
    HeadlessOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(workspace.Read(deep + "/handoff-args.txt"), "handed\noff\n");
    std::string file = workspace.Read(deep + "/racesetu.fil");
    ASSERT_EQ(file.size(), kRecordLength);
    EXPECT_EQ(file.substr(kFirstNameOffset, 5), "ARKLE");
    // Records are appended, so a file left here would hold two after the next pass and fail the
    // size check; a leftover handoff-args.txt would hide a missing hand-off.
    std::filesystem::remove(workspace.HostPath(deep + "/racesetu.fil"));
    std::filesystem::remove(workspace.HostPath(deep + "/handoff-args.txt"));
  }
}

}  // namespace
}  // namespace setupcnv::testing
