// setupchk against the program itself (see differential.h): in workspaces with
// a fault at each stage of a run, and the 8.3 name it suggests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/workspace.h"
#include "tools/differential.h"

namespace setupcnv::testing {
namespace {

namespace fs = std::filesystem;

// Each case starts from a workspace that converts, breaks or changes it in one way, and lets the
// program's own run say what the outcome is. No outcome is written in the table, so a new case
// needs just its change and, where they differ, the typed name and the path of racesetu.fil.
TEST(SetupchkOutcomeTest, ForeseesEachStageOfARun) {
  struct Case {
    std::string name;
    std::function<void(const Workspace&)> prepare;  // after a clean workspace is made
    std::string typed = "";
    std::string race_setup = "racesetu.fil";
  };
  // The lambdas marked [&] hold a reference to this string, so it has to outlive the table.
  const std::string three = ThreeLines();
  const Case cases[] = {
      {"all well", [](const Workspace&) {}},
      {"no fwconfig.sys", [](const Workspace& w) { fs::remove(w.HostPath("fwconfig.sys")); }},
      {"fwconfig.sys of 10 bytes",
       [](const Workspace& w) { w.Write("fwconfig.sys", ConfigBytes("", "").substr(0, 10)); }},
      {"fwconfig.sys of 22 bytes, the directories blank",
       [](const Workspace& w) { w.Write("fwconfig.sys", ConfigBytes("", "").substr(0, 22)); }},
      {"fwconfig.sys in upper case",
       [](const Workspace& w) {
         // Renamed, not written anew, so that the bytes stay the same and the case of the name is
         // the one difference.
         fs::rename(w.HostPath("fwconfig.sys"), w.HostPath("FWCONFIG.SYS"));
       }},
      {"fwconfig.sys a directory",
       [](const Workspace& w) {
         // The file goes first, since a directory cannot take a name that is in use.
         fs::remove(w.HostPath("fwconfig.sys"));
         w.MakeDirectory("fwconfig.sys");
       }},
      {"a data directory that is not there", [](const Workspace& w) { w.WriteConfig("", "95"); }},
      {"a data directory on drive D:", [](const Workspace& w) { w.WriteConfig("D:\\DATA\\", ""); }},
      {"a data directory below this one",
       [](const Workspace& w) {
         // Lower case here and upper case in the configuration, so the case also covers finding a
         // directory whose case differs.
         w.MakeDirectory("data");
         w.WriteConfig("DATA\\", "");
       },
       "", "data/racesetu.fil"},
      {"racesetu.fil a directory", [](const Workspace& w) { w.MakeDirectory("racesetu.fil"); }},
      {"racesetu.fil with an incomplete record",
       [](const Workspace& w) { w.Write("racesetu.fil", std::string(600, 'r')); }},
      {"racesetu.fil a dangling link",
       [](const Workspace& w) { fs::create_symlink("elsewhere.fil", w.HostPath("racesetu.fil")); }},
      {"names.idx a directory", [](const Workspace& w) { w.MakeDirectory("names.idx"); }},
      {"a name the prompt refuses: too long a name part",
       [&](const Workspace& w) { w.Write("races_2026.txt", three); }, "races_2026.txt"},
      {"a name the prompt refuses: a plus", [&](const Workspace& w) { w.Write("a+b.txt", three); },
       "a+b.txt"},
      {"a name found by its short form",
       [&](const Workspace& w) { w.Write("racesoftoday", three); }, "RACESOFT.ODA"},
      {"a name that is not there", [](const Workspace&) {}, "NOSUCH.TXT"},
      {"a name that is not there, after a fault in fwconfig.sys",
       [](const Workspace& w) { fs::remove(w.HostPath("fwconfig.sys")); }, "NOSUCH.TXT"},
      {"a directory that is not there", [](const Workspace&) {}, "NODIR\\X.TXT"},
      {"a name on drive D:", [](const Workspace&) {}, "D:X.TXT"},
      {"a directory as the setup file", [](const Workspace& w) { w.MakeDirectory("SUB"); }, "SUB"},
      {"an empty setup file", [](const Workspace& w) { w.Write("SETUP.TXT", ""); }},
      {"an error at line 3",
       [](const Workspace& w) {
         // Two good lines come before the bad one, so the records appended before the stop are
         // compared as well as the error.
         w.Write("SETUP.TXT", Dos({Line(" 1"), Line(" 2"), Line("-%")}));
       }},
      {"a line too long to read",
       [](const Workspace& w) {
         w.Write("SETUP.TXT", Dos({Line(" 1"), std::string(40000, 'x'), Line(" 3")}));
       }},
      {"Unix line ends",
       [](const Workspace& w) { w.Write("SETUP.TXT", Line(" 1") + "\n" + Line(" 2") + "\n"); }},
      {"a Ctrl-Z in the second line",
       [](const Workspace& w) { w.Write("SETUP.TXT", Dos({Line(" 1")}) + "ab\x1a" + "cd\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, since a run appends to racesetu.fil and a fault would stay for the
    // next case.
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", three);
    // Comes after the writes above, which would otherwise put back the files that a case removes
    // or replaces.
    c.prepare(workspace);
    ExpectSetupchkForesees(workspace, {.typed = c.typed}, c.race_setup);
  }
}

// The name suggested for a name that the prompt refuses is one a run takes:
// the file copied to it converts.
TEST(SetupchkOutcomeTest, SuggestsAnEightThreeNameThatARunTakes) {
  const std::string three = ThreeLines();
  struct Case {
    std::string typed;
    std::string suggested;
  };
  // The ten characters of races_2026 are cut to RACES_20 and setup to SET, a plus or semicolon
  // becomes an underscore, a leading dot is dropped, and letters turn to upper case.
  const Case cases[] = {
      {"races_2026.txt", "RACES_20.TXT"},
      {"a+b.txt", "A_B.TXT"},
      {"race;day.setup", "RACE_DAY.SET"},
      {".hidden.txt", "HIDDEN.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write(c.typed, three);
    // The file exists under the typed name, so the refusal comes from the name's form and not from
    // a missing file.
    const Comparison refused = ExpectSetupchkForesees(workspace, {.typed = c.typed});
    // No exit code is given, so equality also requires that the run did not end itself.
    EXPECT_EQ(refused.foreseen, (Outcome{0, 64}));
    EXPECT_NE(
        refused.checker_out.find(c.typed + ": note: the prompt takes 8.3 names only; named " +
                                 c.suggested + " (rename or copy the file), it would be taken\n"),
        std::string::npos)
        << refused.checker_out;
    workspace.Write(c.suggested, three);
    // The refused run appended nothing to this same workspace, so the three records are this
    // run's, one for each line.
    EXPECT_EQ(ExpectSetupchkForesees(workspace, {.typed = c.suggested}).run, (Outcome{3, 0}));
  }
}

}  // namespace
}  // namespace setupcnv::testing
