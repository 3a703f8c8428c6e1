#include "files/host_names.h"

#include <gtest/gtest.h>

#include "files/current_directory.h"
#include "files/dos_name.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

using testing::ScratchDirectory;

std::string_view ResultName(HostMatch::Result result) {
  constexpr std::string_view kNames[] = {"found", "missing file", "missing directory"};
  return kNames[result];
}

class FindOnHostTest : public ::testing::Test {
 protected:
  FindOnHostTest() {
    for (const char* file : {"Data.Fil", "DATA.FIL", "abcdefghij", "ABCDEFGHIJ", "File.Text",
                             "plain.txt", "Sub/Inner.txt", "both/abcdefghij", "both/ABCDEFGH.IJ",
                             "lone/racesetup.fil", "backups/racesetu.fil~", "backups/SETUP.TXT~",
                             "backups/SETUP.TXT#", "backups/Setup.TxtBak", "Directory/Inner.txt"}) {
      std::string path = file;
      if (auto slash = path.find('/'); slash != std::string::npos)
        dir_.MakeDirectory(path.substr(0, slash));
      dir_.Write(path, "x");
    }
  }

  ScratchDirectory dir_;
};

TEST_F(FindOnHostTest, FindsTheEntryTheRulesChoose) {
  constexpr auto kShortFormToo = FileMatch::kShortFormToo;
  constexpr auto kLetterCaseOnly = FileMatch::kLetterCaseOnly;
  struct Case {
    std::string name;  // below the scratch directory
    FileMatch match;
    HostMatch::Result result;
    std::string path;  // relative to the scratch directory; empty for a missing directory
    std::string why;
  };
  const Case cases[] = {
      // Equal ignoring case wins, and the caller's spelling first.
      {"Data.Fil", kShortFormToo, HostMatch::kFound, "Data.Fil", ""},
      {"data.fil", kShortFormToo, HostMatch::kFound, "DATA.FIL", "byte order"},
      {"DATA.FIL", kShortFormToo, HostMatch::kFound, "DATA.FIL", ""},
      {"sub\\INNER.TXT", kShortFormToo, HostMatch::kFound, "Sub/Inner.txt", ""},
      {"both\\abcdefghij", kShortFormToo, HostMatch::kFound, "both/ABCDEFGH.IJ",
       "equal ignoring case beats the short form, even in the caller's spelling"},
      // A long name is found by its short form.
      {"file.tex", kShortFormToo, HostMatch::kFound, "File.Text", ""},
      {"abcdefghij", kShortFormToo, HostMatch::kFound, "abcdefghij", "the caller's spelling"},
      {"AbcdefghiJ", kShortFormToo, HostMatch::kFound, "ABCDEFGHIJ", "else byte order"},
      {"abcdefgh.ij", kShortFormToo, HostMatch::kFound, "ABCDEFGHIJ", ""},
      {"lone\\racesetu.fil", kShortFormToo, HostMatch::kMissingFile, "lone/racesetu.fil",
       "a host name that breaks the rules has no short form"},
      // Never a look-alike whose extension goes on with anything but letters and digits.
      {"backups\\racesetu.fil", kShortFormToo, HostMatch::kMissingFile, "backups/racesetu.fil",
       "racesetu.fil~"},
      {"backups\\setup.txt", kShortFormToo, HostMatch::kFound, "backups/Setup.TxtBak",
       "letters past the short form; SETUP.TXT~ and SETUP.TXT# never"},
      // A file the program writes or starts: the letter-case match alone.
      {"backups\\setup.txt", kLetterCaseOnly, HostMatch::kMissingFile, "backups/setup.txt", ""},
      {"file.tex", kLetterCaseOnly, HostMatch::kMissingFile, "file.tex", ""},
      {"data.fil", kLetterCaseOnly, HostMatch::kFound, "DATA.FIL", ""},
      {"director.y\\inner.txt", kLetterCaseOnly, HostMatch::kFound, "Directory/Inner.txt",
       "a directory on the way is found by its short form"},
      // A missing file is to be created in the caller's spelling.
      {"SUB\\NewFile.Dat", kShortFormToo, HostMatch::kMissingFile, "Sub/NewFile.Dat", ""},
      {"sub\\LongFileName", kShortFormToo, HostMatch::kMissingFile, "Sub/LongFile.Nam", ""},
      {"sub\\..\\racesetu.fil", kShortFormToo, HostMatch::kMissingFile, "racesetu.fil", ""},
      // A missing directory, or a file, on the way.
      {"nodir\\racesetu.fil", kShortFormToo, HostMatch::kMissingDirectory, "", ""},
      {"nodir\\deeper\\racesetu.fil", kShortFormToo, HostMatch::kMissingDirectory, "", ""},
      {"plain.txt\\racesetu.fil", kShortFormToo, HostMatch::kMissingDirectory, "", ""},
      // A final separator names the directory itself.
      {"sub\\", kShortFormToo, HostMatch::kFound, "Sub", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.match == kLetterCaseOnly ? " (letter case only) " : " ") + c.why);
    HostMatch match = FindOnHost(dir_.DosPath(c.name), c.match);
    EXPECT_EQ(ResultName(match.result), ResultName(c.result));
    if (match.result == HostMatch::kMissingDirectory) continue;
    EXPECT_EQ(match.path, dir_.HostPath(c.path));
  }
}

TEST(FindOnHostWorkingDirectoryTest, IsTheWorkingDirectoryItselfNeverALookAlike) {
  ScratchDirectory dir;
  dir.MakeDirectory(".racing");
  dir.MakeDirectory(".RACING");
  dir.Write(".RACING/racesetu.fil", "look-alike");
  dir.Write("FWCONFIG.SYS", "parent");
  const std::string working = dir.HostPath(".racing");
  const std::string text = CurrentDirectoryText(working);
  struct Case {
    std::string name;
    HostMatch::Result result;
    std::string path;
  } cases[] = {
      {"racesetu.fil", HostMatch::kMissingFile, working + "/racesetu.fil"},
      {text + "\\racesetu.fil", HostMatch::kMissingFile, working + "/racesetu.fil"},
      {UpperCase(text) + "\\RACESETU.FIL", HostMatch::kMissingFile, working + "/RACESETU.FIL"},
      {"..\\fwconfig.sys", HostMatch::kFound, dir.HostPath("FWCONFIG.SYS")},
      {".", HostMatch::kFound, working},
  };
  for (const Case& c : cases) {
    HostMatch match = FindOnHost(ParseDosName(c.name, text), working);
    EXPECT_EQ(ResultName(match.result), ResultName(c.result)) << c.name;
    EXPECT_EQ(match.path, c.path) << c.name;
  }
}

}  // namespace
}  // namespace setupcnv
