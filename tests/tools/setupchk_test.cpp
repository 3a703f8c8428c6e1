// setupchk run as a user would, in a directory of small fixture files: each
// case is a setup file, the configuration beside it, the command line, and the
// report and exit code it must give.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"
#include "tools/tool_run.h"

namespace setupcnv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A setup line of 230 columns: a name, the codes, a label and the race number.
std::string Line(std::string_view race_number, std::string_view name = "Arkle") {
  std::string line(name);
  // Pads the name with blanks to column 216, and would cut a longer one there, so the 12
  // characters added next fill columns 217-228 whatever the name. Those 12 include the blanks
  // after ASCOT; dropping one would shift the race number.
  line.resize(216, ' ');
  line += "F070ASCOT   ";
  // The race number lands in columns 229-230 if it has two characters, which is why the cases
  // write " 1" and not "1". Any other length would make the line shorter or longer than 230 and
  // bring a warning with it.
  line += race_number;
  return line;
}

// Joins lines into a file as DOS writes it, with CR LF after each line, the last one included. An
// empty string in the list gives a bare CR LF, which is an empty line, while an empty list gives
// an empty file. One `Line` makes 232 bytes, the base of the byte positions expected in the Ctrl-Z
// cases.
std::string Dos(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// fwconfig.sys: the whole record, with codes and a stamp.
const std::string kConfig = [] {
  // 106 is the full record length, so setupchk adds no note about a short file. The replacement
  // below swaps 22 bytes for 22, which keeps the later offsets in place.
  std::string record(106, '\0');
  record.replace(0, 22, std::string(22, ' '));  // RootDir and SubDir blank: the data files here
  record[48] = 'A';
  record[49] = 'B';
  // 0xCC does not fit a signed char, hence the cast.
  record[88] = static_cast<char>(0xCC);
  record[89] = 0x07;
  return record;
}();

// The escaped form in which a report shows zero bytes: four printable characters for each byte, so
// `Nuls(2)` is the eight characters \x00\x00 and holds no real zero byte.
std::string Nuls(int count) {
  std::string nuls;
  for (int i = 0; i < count; ++i) nuls += "\\x00";
  return nuls;
}

// A run creates fwconfig.sys empty, and its data directory of zero bytes then breaks the name
// rules; the error names fwconfig.sys, at `config_path`, and the fields, as the run's does.
std::string NoConfigNotes(const std::string& config_path) {
  // The 22 escaped bytes in the file name are the two fields joined, 20 of RootDir and 2 of
  // SubDir. The first line names the file plainly and the second by its path, so the caller passes
  // the path that setupchk will print.
  return "fwconfig.sys: note: not found; a run would create it empty and read its record as 106 "
         "zero bytes\n" +
         config_path + " (RootDir \"" + Nuls(20) + "\", SubDir \"" + Nuls(2) + "\"): \"" +
         Nuls(22) + "\\\\raceline.fil\": error 64 Bad file name\n";
}

using Result = testing::ToolResult;

// GoogleTest builds a new fixture for each TEST_F, so tests share no files. The cases inside one
// test do share `dir_`, and each loop has to overwrite or remove what the case before it left.
class SetupchkTest : public ::testing::Test {
 protected:
  // Without a main program to hand off to, setupchk counts an error 53 and exits with 1, which
  // would spoil the cases that expect a clean report. `dir_` is already built when this body runs,
  // although it is declared further down.
  SetupchkTest() { testing::WriteMainProgram(dir_); }

  // The arguments are one string in shell syntax, so a name with a Tab or a control byte needs its
  // own quotes, as in the prompt cases below.
  Result Run(const std::string& arguments) { return testing::RunTool(dir_, "setupchk", arguments); }

  ::setupcnv::testing::ScratchDirectory dir_;
};

TEST_F(SetupchkTest, ReportsEveryErrorAndWarningWithItsLine) {
  struct Case {
    std::string name;
    std::string setup;  // SETUP.TXT
    std::string arguments;
    std::string out;
    int exit_code;
  };
  // Padded by characters, as an editor shows them, so its é takes one column too many.
  const std::string shifted = "Caf\xC3\xA9 Royal" + std::string(206, ' ') + "F070ASCOT    5";
  // Error 13 does not end the check, so later lines are still reported, whereas error 5 does: the
  // bad "-%" after the 40000-character line goes unmentioned. In `shifted`, the name's 11 bytes
  // and 206 blanks make 217, so the 5 falls in column 231 and columns 229-230 are blank. The line
  // cut to 229 columns keeps its 7, so its warning does not say that the race number reads as 0.
  // In the first Ctrl-Z case, 232 bytes and "Newm" come first, making it byte 237, with 5 bytes
  // after it.
  const Case cases[] = {
      {"clean", Dos({Line(" 1"), Line("12"), Line("-3")}), "",
       "SETUP.TXT: a run would append 3 records; 3 lines read, 0 errors, 0 warnings\n", 0},
      {"every error line, and where a run stops",
       Dos({Line(" 1"), Line(" 2"), Line("-%"), Line(" 4"), Line("e&")}), "",
       "SETUP.TXT:3: columns 229-230 (race number) \"-%\": error 13 Type mismatch\n"
       "SETUP.TXT:5: columns 229-230 (race number) \"e&\": error 13 Type mismatch\n"
       "SETUP.TXT: a run would append 2 records, then stop at line 3 with error 13 Type "
       "mismatch; 5 lines read, 2 errors, 0 warnings\n",
       1},
      {"an error on the first line", Dos({Line(".%"), Line(" 2")}), "",
       "SETUP.TXT:1: columns 229-230 (race number) \".%\": error 13 Type mismatch\n"
       "SETUP.TXT: a run would append 0 records, then stop at line 1 with error 13 Type "
       "mismatch; 2 lines read, 1 error, 0 warnings\n",
       1},
      {"Unix line ends", Line(" 1") + "\n" + Line(" 2") + "\n", "",
       "SETUP.TXT: warning: Unix line ends (LF alone, no CR): a run reads the whole file as one "
       "line, so 2 lines would become 1 record, and all past its column 230 is ignored; convert "
       "it with unix2dos\n"
       "SETUP.TXT: a run would append 1 record; 1 line read, 0 errors, 1 warning\n",
       0},
      {"Unix line ends in a file too long to be one line",
       [] {
         std::string lines;
         // Each line is 231 bytes with its LF, so 200 of them make 46200, well past the 32766
         // characters a line may have. The two lines of the case before make 462 and still
         // convert, as one record.
         for (int i = 0; i < 200; ++i) lines += Line(" 1") + "\n";
         return lines;
       }(),
       "",
       "SETUP.TXT: warning: Unix line ends (LF alone, no CR): a run reads the whole file as one "
       "line, and its first 141 lines already make that line longer than 32766 characters; "
       "convert it with unix2dos\n"
       "SETUP.TXT:1: error 5 Illegal function call (a line of 32767 characters or more)\n"
       "SETUP.TXT: a run would append 0 records, then stop at line 1 with error 5 Illegal "
       "function call; 0 lines read, 1 error, 1 warning\n",
       1},
      {"a stray line feed among CR LF lines", Dos({Line(" 1"), "short\nline", Line(" 3")}), "",
       "SETUP.TXT:2: warning: 1 line feed inside the line: an LF alone does not end a line, only "
       "a CR or CR LF does\n"
       "SETUP.TXT:2: warning: line of 10 columns, shorter than 230: the columns it lacks read as "
       "blank, the race number as 0\n"
       "SETUP.TXT: a run would append 3 records; 3 lines read, 0 errors, 2 warnings\n",
       0},
      {"lines that convert but are likely mistakes",
       Dos({Line("7 ").substr(0, 229), "", Line("AB"), Line(" 4") + "  x", shifted, Line("A0")}),
       "",
       "SETUP.TXT:1: warning: line of 229 columns, shorter than 230: the columns it lacks read as "
       "blank\n"
       "SETUP.TXT:2: warning: empty line: it becomes a blank record\n"
       "SETUP.TXT:3: warning: columns 229-230 (race number) \"AB\" is not a number: the race "
       "number becomes 0\n"
       "SETUP.TXT:4: warning: 3 bytes past column 230, which a run ignores\n"
       "SETUP.TXT:5: warning: 1 byte past column 230, which a run ignores\n"
       "SETUP.TXT:5: warning: columns 229-230 (race number) \"  \" is not a number: the race "
       "number becomes 0\n"
       "SETUP.TXT:5: warning: 1 UTF-8 sequence at column 4: a run takes each of its bytes for a "
       "code page 437 character, so the columns after it shift\n"
       "SETUP.TXT:6: warning: columns 229-230 (race number) \"A0\" is not a number: the race "
       "number becomes 0\n"
       "SETUP.TXT: a run would append 6 records; 6 lines read, 0 errors, 8 warnings\n",
       0},
      {"numbers that are numbers",
       Dos({Line(" 0"), Line("-0"), Line(".4"), Line("&7"), Line("5x")}), "",
       "SETUP.TXT: a run would append 5 records; 5 lines read, 0 errors, 0 warnings\n", 0},
      {"a Ctrl-Z inside a line", Dos({Line(" 1")}) + "Newm\x1a" + "ket\r\n", "",
       "SETUP.TXT:2: warning: line of 4 columns, shorter than 230: the columns it lacks read as "
       "blank, the race number as 0\n"
       "SETUP.TXT: warning: a Ctrl-Z (byte 237 of the file) ends the data: the 5 bytes after it "
       "are never read, and line 2 is the last a run reads\n"
       "SETUP.TXT: a run would append 2 records; 2 lines read, 0 errors, 2 warnings\n",
       0},
      {"a Ctrl-Z after the last line", Dos({Line(" 1")}) + "\x1a" + Dos({Line(" 2")}), "",
       "SETUP.TXT: warning: a Ctrl-Z (byte 233 of the file) ends the data: the 232 bytes after "
       "it are never read, and line 1 is the last a run reads\n"
       "SETUP.TXT: a run would append 1 record; 1 line read, 0 errors, 1 warning\n",
       0},
      {"a Ctrl-Z as the last byte, the old end-of-file mark", Dos({Line(" 1")}) + "\x1a", "",
       "SETUP.TXT: a run would append 1 record; 1 line read, 0 errors, 0 warnings\n", 0},
      {"an empty file", "", "",
       "SETUP.TXT:1: error 62 Input past end of file\n"
       "SETUP.TXT: a run would append 0 records, then stop at line 1 with error 62 Input past "
       "end of file; 0 lines read, 1 error, 0 warnings\n",
       1},
      {"a line too long to read ends the check",
       Dos({Line(" 1"), std::string(40000, 'x'), Line("-%")}), "",
       "SETUP.TXT:2: error 5 Illegal function call (a line of 32767 characters or more)\n"
       "SETUP.TXT: a run would append 1 record, then stop at line 2 with error 5 Illegal "
       "function call; 1 line read, 1 error, 0 warnings\n",
       1},
      {"quiet", Dos({Line("-%"), ""}), "--quiet",
       "SETUP.TXT: a run would append 0 records, then stop at line 1 with error 13 Type "
       "mismatch; 2 lines read, 1 error, 1 warning\n",
       1},
      {"strict: a warning fails", Dos({Line(" 1"), ""}), "--strict --quiet",
       "SETUP.TXT: a run would append 2 records; 2 lines read, 0 errors, 1 warning\n", 1},
  };
  // Written once, since the cases change nothing but SETUP.TXT. Without it each report would also
  // carry the notes and the error 64 of a missing configuration.
  dir_.Write("fwconfig.sys", kConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("SETUP.TXT", c.setup);
    const Result result = Run(c.arguments);
    // The whole text is compared, so an extra message or a changed order fails as well as a wrong
    // one.
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // Findings about the setup file belong to the report on standard output, even when they make
    // the exit code 1.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir_.Read("SETUP.TXT"), c.setup);  // written nothing
  }
}

TEST_F(SetupchkTest, FindsItsFilesAsARunDoes) {
  struct Case {
    std::string name;
    std::string setup_name;
    // With no value here, no configuration is written and `config_name` is not used.
    std::optional<std::string> config;  // fwconfig.sys, or none
    std::string config_name;
    std::string arguments;
    std::string out;
    int exit_code = 0;
  };
  // Fits every case that converts, because the loop gives each setup file the same single line.
  const std::string summary = "a run would append 1 record; 1 line read, 0 errors, 0 warnings\n";
  // The report shows the name as asked for, or the default SETUP.TXT, not the spelling on disk.
  // RACES-OF.TXT is the first eight characters of the long name in capitals. The configuration cut
  // to 50 bytes still has its blank directories and the codes at 48 and 49, so it brings a note
  // but no error, and exit code 0.
  const Case cases[] = {
      {"the default name in another letter case", "setup.txt", kConfig, "FWCONFIG.SYS", "",
       "SETUP.TXT: " + summary},
      {"a typed name found by the DOS rules", "Races.txt", kConfig, "fwconfig.sys", "RACES.TXT",
       "RACES.TXT: " + summary},
      {"a host name the prompt refuses", "races-of-the-day.txt", kConfig, "fwconfig.sys",
       "races-of-the-day.txt",
       "\"races-of-the-day.txt\": error 64 Bad file name\n"
       "races-of-the-day.txt: note: the prompt takes 8.3 names only; named RACES-OF.TXT (rename "
       "or copy the file), it would be taken\n"
       "races-of-the-day.txt: a run would append 0 records, then stop opening the setup file with "
       "error 64 Bad file name; 0 lines read, 1 error, 0 warnings\n",
       1},
      {"no fwconfig.sys: a run would create it", "SETUP.TXT", std::nullopt, "", "",
       NoConfigNotes(dir_.HostPath("fwconfig.sys")) +
           "SETUP.TXT: a run would append 0 records, then stop at the data files with error 64 "
           "Bad file name; 0 lines read, 1 error, 0 warnings\n",
       1},
      {"a short configuration", "SETUP.TXT", kConfig.substr(0, 50), "other.sys",
       "--config other.sys",
       "other.sys: note: 50 of the record's 106 bytes; a run reads the rest as zero bytes\n"
       "SETUP.TXT: " +
           summary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write(c.setup_name, Dos({Line(" 1")}));
    if (c.config) dir_.Write(c.config_name, *c.config);
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // The name is looked for only where the case wrote no configuration; elsewhere the file may
    // well be there by the case's own doing.
    EXPECT_FALSE(dir_.Exists("fwconfig.sys") && !c.config);  // not created
    // The cases use different file names, so a leftover would be found by the next one: an old
    // fwconfig.sys would hide the missing-configuration case. The main program stays, as the
    // constructor writes it just once for the whole test.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path()))
      if (entry.path().filename() != "out" && entry.path().filename() != "err" &&
          entry.path().filename() != "flngwrks")
        fs::remove(entry.path());
  }
}

// What a run meets outside the setup file's lines, said as the run's own errors and notes say it.
TEST_F(SetupchkTest, ForeseesTheDataFilesThePromptAndTheHandOff) {
  struct Case {
    std::string name;
    // Called after the usual files are written and before setupchk runs, so it can add to them or
    // take one away.
    std::function<void()> prepare;
    std::string arguments;
    std::string out;
    int exit_code = 0;
  };
  // A record is 253 bytes, so 300 bytes are one whole record and 47 over. The Tab fills the name
  // with blanks up to eight characters, so A and seven blanks name the file that `prepare` wrote.
  // Ctrl+C gives no summary line, yet the exit code is 1.
  const Case cases[] = {
      {"an incomplete record at the end of racesetu.fil",
       [&] { dir_.Write("racesetu.fil", std::string(300, 'r')); }, "",
       "racesetu.fil: warning: it ends in 47 bytes of an incomplete record, which the next record "
       "writes over\n"
       "SETUP.TXT: a run would append 1 record; 1 line read, 0 errors, 1 warning\n"},
      {"no main program to hand off to", [&] { fs::remove(dir_.HostPath("flngwrks")); }, "",
       dir_.HostPath("FLNGWRKS.EXE") +
           ": error 53 File not found (No such file or directory)\n"
           "SETUP.TXT: a run would append 1 record, and end with exit code 255 instead of "
           "starting the main program; 1 line read, 1 error, 0 warnings\n",
       1},
      {"a Tab typed at the prompt", [&] { dir_.Write("A       .TXT", Dos({Line(" 1")})); },
       "'A\t.TXT'",
       "A       .TXT: a run would append 1 record; 1 line read, 0 errors, 0 warnings\n"},
      {"a Ctrl+C typed at the prompt", [] {}, "'A\x03'",
       "\"A\\x03\": a run would be broken off at the prompt (Ctrl+C), converting nothing\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("SETUP.TXT", Dos({Line(" 1")}));
    dir_.Write("fwconfig.sys", kConfig);
    c.prepare();
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Removing a file that is not there is no error for `fs::remove`, so this serves the cases
    // that made neither. A racesetu.fil left behind would repeat its warning in the cases after
    // it.
    for (const char* name : {"racesetu.fil", "A       .TXT"}) fs::remove(dir_.HostPath(name));
    // Puts back the main program that one of the cases deletes.
    testing::WriteMainProgram(dir_);
  }
}

// Another run holds racesetu.fil: a run would wait for it and then stop, so setupchk says so at
// once, without taking the lock or waiting.
TEST_F(SetupchkTest, ALockHeldElsewhereIsForeseenWithoutWaiting) {
  dir_.Write("SETUP.TXT", Dos({Line(" 1")}));
  dir_.Write("fwconfig.sys", kConfig);
  // An empty file has no incomplete record to warn about, so the lock is all there is to report.
  dir_.Write("racesetu.fil", "");
  // A write lock needs a descriptor open for writing. An open file description lock goes with the
  // description, so O_CLOEXEC keeps a program started from here from inheriting a share in it.
  const int held = open(dir_.HostPath("racesetu.fil").c_str(), O_RDWR | O_CLOEXEC);
  // The zeroed fields matter: start 0 and length 0 cover the file from its beginning to its end,
  // however far it grows, and the OFD commands require `l_pid` to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // This command fails at once instead of waiting if the lock cannot be had. The test stops then,
  // since its result would mean nothing without the lock.
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  const Result result = Run("");
  EXPECT_EQ(result.out, "SETUP.TXT:1: " + dir_.HostPath("racesetu.fil") +
                            ": error 70 Permission denied (locked: a run would wait for another "
                            "run, then stop with error 70 if it still holds it)\n"
                            "SETUP.TXT: a run would append 0 records, then stop at line 1 with "
                            "error 70 Permission denied; 1 line read, 1 error, 0 warnings\n");
  EXPECT_EQ(result.exit_code, 1);
  // Closing the descriptor gives up the lock, so it has to stay open until setupchk has finished.
  close(held);
}

TEST_F(SetupchkTest, UsageAndUnreadableFilesExitWithTwo) {
  // With a good setup file in place, the exit code 2 comes from the arguments alone.
  dir_.Write("SETUP.TXT", Dos({Line(" 1")}));
  struct Case {
    std::string arguments;
    std::string err_start;
  };
  const Case cases[] = {
      {"--config nothere.sys", "setupchk: nothere.sys: No such file or directory\n"},
      {"--verbose", "setupchk: unrecognized option '--verbose'\n"},
      {"SETUP.TXT SETUP.TXT", "setupchk: extra operand 'SETUP.TXT'\n"},
      {"--config", "setupchk: option '--config' requires an argument\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    // `rfind` from position 0 can match only at the start, which makes this a test of the
    // beginning. The usage errors go on with a line pointing to --help, which is not compared
    // here.
    EXPECT_EQ(result.err.rfind(c.err_start, 0), 0u) << result.err;
  }
  const Result help = Run("--help");
  EXPECT_EQ(help.exit_code, 0);
  // The last string spans a line break, so it also checks that the list of exit codes begins with
  // 0.
  for (const char* option : {"--config=FILE", "--strict", "--quiet", "--help", "Exit codes:\n  0"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace setupcnv
