#pragma once
// A throw-away suite workspace for end-to-end runs: a scratch directory with
// a fwconfig.sys, setup files and a stand-in main program that records how it
// was started.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/scratch_directory.h"

namespace setupcnv::testing {

inline constexpr int kStandInExitCode = 42;  // proves the hand-off took place

class Workspace : public ScratchDirectory {
 public:
  // fwconfig.sys with the given RootDir (20 bytes, space-filled), SubDir (2 bytes),
  // codes and stamp; every other byte zero.
  void WriteConfig(std::string_view root_dir, std::string_view sub_dir, char default_code = 'A',
                   char alternate_code = 'B', std::int16_t stamp = 1996) const;
  // The stand-in main program `flngwrks`: writes its arguments (one a line) to
  // handoff-args.txt and its environment to handoff-env.txt, then exits 42.
  void WriteStandIn() const;
};

// One setup line of 230 columns.
struct SetupLineFields {
  std::vector<std::string> names;  // up to nine, each cut or padded to 17 columns
  std::string line_code1 = "F";
  std::string line_code2 = "07";
  std::string code_switch = "0";
  std::string race_label = "ASCOT   ";
  std::string race_number = " 1";
};
std::string SetupLine(const SetupLineFields& fields);
// The first name of line `line` of run `run`, for runs that share a file and
// must be told apart in it: "R3 L000017".
std::string LineName(int run, int line);

// A record of racesetu.fil: its length, and where its first name starts.
inline constexpr std::size_t kRecordLength = 253;
inline constexpr std::size_t kFirstNameOffset = 16;

// The error trap's line for error `number` as a run without a terminal writes
// it to standard error: "Error  70  occured please contact Support BBS \n".
std::string ErrorLine(int number);
// The same line as a screen row shows it, without the trailing blank and line end.
std::string ErrorLineOnScreen(int number);

// Tests of runs in a workspace whose fwconfig.sys names the workspace itself
// as the data directory and whose SETUP.TXT holds one line, its first horse
// `first_name`; with the stand-in main program or without one.
class WorkspaceTest : public ::testing::Test {
 protected:
  enum class MainProgram { kNone, kStandIn };
  explicit WorkspaceTest(std::string first_name = "Silver Arrow",
                         MainProgram main_program = MainProgram::kNone)
      : first_name_(std::move(first_name)), main_program_(main_program) {}
  void SetUp() override;

  Workspace workspace_;

 private:
  std::string first_name_;
  MainProgram main_program_;
};

class TmuxSession;
// The glyphs of `length` cells from (row, column) on.
std::string CellText(const TmuxSession& tmux, int row, int column, int length);
// The whole screen as text, for failure messages.
std::string Dump(const TmuxSession& tmux);

}  // namespace setupcnv::testing
