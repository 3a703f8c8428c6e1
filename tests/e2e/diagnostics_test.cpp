// Runs without a terminal that stop: after the error line on standard error
// comes one line that says where and why, so a batch user can mend the cause
// without reading the sources.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/scratch_file_system.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Race(const std::string& race_number) {
  return SetupLine({{"Arkle"}, "F", "07", "0", "ASCOT   ", race_number});
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
  }
  Workspace workspace_;
};

TEST_F(DiagnosticsTest, ConversionErrorNamesFileLineColumnsAndText) {
  struct Case {
    std::string name;
    std::string file;
    std::string contents;
    std::string keys;
    int error;
    std::string diagnostic;
    std::size_t records;  // appended before the run stopped
  };
  const Case cases[] = {
      {"third line", "SETUP.TXT", Lines({Race(" 1"), Race(" 2"), Race("-%"), Race(" 4")}), "\n ",
       13, "SETUP.TXT:3: columns 229-230 (race number) \"-%\": error 13 Type mismatch", 2},
      {"typed name", "OTHER.TXT", Lines({Race(".\x01"), Race("D%")}), "other.txt\n ", 13,
       "other.txt:2: columns 229-230 (race number) \"D%\": error 13 Type mismatch", 1},
      {"a line too long to read", "SETUP.TXT", Lines({Race(" 1"), std::string(40000, 'x')}), "\n ",
       5, "SETUP.TXT:2: error 5 Illegal function call (a line of 32767 characters or more)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(workspace_.HostPath("racesetu.fil").c_str());
    workspace_.Write(c.file, c.contents);
    HeadlessOutcome outcome = RunHeadless(workspace_, Keys(c.keys));
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    EXPECT_EQ(outcome.err, ErrorLine(c.error) + c.diagnostic + "\n");
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), c.records * kRecordLength);
  }
}

// A missing setup file ends the run at once, into the main program, with
// nothing on the screen; a batch user still learns that nothing was converted.
TEST_F(DiagnosticsTest, MissingSetupFileSaysNothingWasConverted) {
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("NOSUCH.TXT\n"));
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  EXPECT_EQ(outcome.err,
            "setupcnv: NOSUCH.TXT: not found in " + workspace_.path() + "; nothing converted\n");
  EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
}

// setupchk reads and converts as the run does, so its report line for the line
// that stops a run is the run's own diagnostic, and its count of records is
// what the run appends.
TEST_F(DiagnosticsTest, CheckerForetellsTheRun) {
  workspace_.Write("SETUP.TXT", Lines({Race(" 1"), Race("\t5"), Race("+&"), Race("-%")}));
  const std::string check = "cd " + ShellQuote(workspace_.path()) + " && " +
                            ShellQuote(BinaryPath("tools/setupchk")) + " > check.txt";
  ASSERT_EQ(std::system(check.c_str()), 1 << 8);
  const std::string report = workspace_.Read("check.txt");
  HeadlessOutcome outcome = RunHeadless(workspace_, Keys("\n "));
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  const std::string diagnostic = outcome.err.substr(ErrorLine(13).size());
  ASSERT_FALSE(diagnostic.empty()) << outcome.err;
  EXPECT_TRUE(report.starts_with(diagnostic)) << report;
  EXPECT_NE(report.find("a run would append 2 records"), std::string::npos) << report;
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), 2 * kRecordLength);
}

// A DOS name as a message quotes it, where a backslash always starts an escape.
std::string Quoted(const std::string& dos_name) {
  std::string quoted = "\"";
  for (const char c : dos_name) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return quoted + "\"";
}

// What an error about the data files is put after: the fwconfig.sys that named
// their directory, and the two fields it was made of (RootDir quoted, or blank).
std::string Origin(const Workspace& w, const std::string& root_dir, const std::string& sub_dir) {
  return w.HostPath("fwconfig.sys") + " (RootDir " + root_dir + ", SubDir \"" + sub_dir + "\"): ";
}

void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Each case in a workspace of its own, since the paths in the lines name it.
TEST(DiagnosticsFileTest, FileErrorNamesHostPathAndReason) {
  struct Case {
    std::string name;
    std::function<void(const Workspace&)> prepare;
    std::function<void()> in_child;
    std::string keys;  // none left for the trap's wait, so the limit never reaches the stand-in
    int error;
    std::function<std::string(const Workspace&)> diagnostic;
  };
  const Case cases[] = {
      {"file-size limit under the records", [](const Workspace&) {},
       [] { LimitFileSize(2 * kRecordLength + 100); }, "\n", 61,
       [](const Workspace& w) {
         return w.HostPath("racesetu.fil") + ": error 61 Disk full (File too large)";
       }},
      {"racesetu.fil is a directory",
       [](const Workspace& w) { w.MakeDirectory("racesetu.fil"); },
       {},
       "",
       75,
       [](const Workspace& w) {
         return Origin(w, "blank", "") + w.HostPath("racesetu.fil") +
                ": error 75 Path/File access error (Is a directory)";
       }},
      {"missing data directory",
       [](const Workspace& w) { w.WriteConfig(w.DosPath() + "\\", "NO"); },
       {},
       "",
       76,
       [](const Workspace& w) {
         return Origin(w, Quoted(w.DosPath() + "\\"), "NO") + w.HostPath("NO/raceline.fil") +
                ": error 76 Path not found (No such file or directory)";
       }},
      // A name the rules refuse has no host path: the line shows the name as the program had it.
      {"a typed name the rules refuse",
       [](const Workspace&) {},
       {},
       "ot+her.txt\n",
       64,
       [](const Workspace&) { return std::string("\"ot+her.txt\": error 64 Bad file name"); }},
      {"a data directory the rules refuse",
       [](const Workspace& w) { w.WriteConfig(w.DosPath() + "\\", "A+"); },
       {},
       "",
       64,
       [](const Workspace& w) {
         return Origin(w, Quoted(w.DosPath() + "\\"), "A+") +
                Quoted(w.DosPath() + "\\A+\\raceline.fil") + ": error 64 Bad file name";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", Lines({Race(" 1"), Race(" 2"), Race(" 3"), Race(" 4")}));
    c.prepare(workspace);
    HeadlessOptions options = Keys(c.keys);
    options.in_child = c.in_child;
    HeadlessOutcome outcome = RunHeadless(workspace, options);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err, ErrorLine(c.error) + c.diagnostic(workspace) + "\n");
  }
}

// The example a full disk gives; it needs a file system that can be filled,
// which only a privileged test can mount.
TEST(DiagnosticsFileTest, FullFileSystemSaysNoSpaceLeft) {
  Workspace workspace;
  workspace.WriteConfig(workspace.DosPath() + "\\", "DA");
  workspace.WriteStandIn();
  workspace.MakeDirectory("DA");
  std::string lines;
  for (int n = 0; n < 400; ++n) lines += Race(" 1") + "\r\n";
  workspace.Write("SETUP.TXT", lines);
  ScratchFileSystem file_system(workspace.HostPath("DA"));
  if (int refused = file_system.Mount("size=64k")) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(refused);
  }
  HeadlessOutcome outcome = RunHeadless(workspace, Keys("\n "));
  EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
  EXPECT_EQ(outcome.err, ErrorLine(61) + workspace.HostPath("DA/racesetu.fil") +
                             ": error 61 Disk full (No space left on device)\n");
}

// Before the point of no return the hand-off raises a numbered error, which the
// trap shows and, raised again inside it, the fatal end reports; after it the
// host's reason is all there is.
TEST_F(DiagnosticsTest, MainProgramThatCannotStartIsNamedWithTheHostsReason) {
  struct Case {
    std::string name;
    std::string program;  // flngwrks, or none
    mode_t mode;
    std::function<std::string(const Workspace&)> err;
    std::string out_start;
  };
  const std::string late_report = "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n";
  const Case cases[] = {
      {"missing #! interpreter", "#!/nonexistent/interpreter -x\nexit 0\n", 0755,
       [](const Workspace& w) {
         return w.HostPath("flngwrks") +
                ": cannot be started (No such file or directory: its #! interpreter "
                "/nonexistent/interpreter is missing)\n";
       },
       late_report},
      {"script with DOS line ends", "#!/bin/sh\r\nexit 0\r\n", 0755,
       [](const Workspace& w) {
         return w.HostPath("flngwrks") +
                ": cannot be started (No such file or directory: its #! interpreter "
                "\"/bin/sh\\x0D\" is missing)\n";
       },
       late_report},
      {"no main program", "", 0,
       [](const Workspace& w) {
         return w.HostPath("FLNGWRKS.EXE") +
                ": error 53 File not found (No such file or directory)\n";
       },
       "\r\nFile not found in line No line number in module SETUPCNV at address "},
      {"not executable", "#!/bin/sh\nexit 0\n", 0644,
       [](const Workspace& w) {
         const std::string diagnostic =
             w.HostPath("flngwrks") + ": error 75 Path/File access error (Permission denied)\n";
         return ErrorLine(75) + diagnostic + diagnostic;  // the trap's, then the fatal end's
       },
       "\r\nPath/File access error in line No line number in module SETUPCNV at address "},
  };
  workspace_.Write("SETUP.TXT", Lines({Race(" 1")}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(workspace_.HostPath("flngwrks").c_str());
    if (!c.program.empty()) {
      workspace_.Write("flngwrks", c.program);
      chmod(workspace_.HostPath("flngwrks").c_str(), c.mode);
    }
    HeadlessOutcome outcome = RunHeadless(workspace_, Keys("\n "));
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.err, c.err(workspace_));
    EXPECT_TRUE(outcome.out.starts_with(c.out_start)) << outcome.out;
  }
}

}  // namespace
}  // namespace setupcnv::testing
