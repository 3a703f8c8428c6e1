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
    for (const char* file :
         {"Data.Fil", "DATA.FIL", "abcdefghij", "ABCDEFGHIJ", "File.Text", "plain.txt",
          "Sub/Inner.txt", "both/abcdefghij", "both/ABCDEFGH.IJ", "lone/racesetup.fil"}) {
      std::string path = file;
      if (auto slash = path.find('/'); slash != std::string::npos)
        dir_.MakeDirectory(path.substr(0, slash));
      dir_.Write(path, "x");
    }
  }

  // Where `name` (below the scratch directory) leads, relative to it.
  std::string Find(std::string_view name, HostMatch::Result expected) {
    HostMatch match = FindOnHost(dir_.DosPath(name));
    EXPECT_EQ(ResultName(match.result), ResultName(expected)) << name;
    if (match.result == HostMatch::kMissingDirectory) return "";
    EXPECT_EQ(match.path.substr(0, dir_.path().size() + 1), dir_.path() + "/") << name;
    return match.path.substr(std::min(match.path.size(), dir_.path().size() + 1));
  }

  ScratchDirectory dir_;
};

TEST_F(FindOnHostTest, EqualIgnoringCaseWinsAndTheCallersSpellingFirst) {
  EXPECT_EQ(Find("Data.Fil", HostMatch::kFound), "Data.Fil");
  EXPECT_EQ(Find("data.fil", HostMatch::kFound), "DATA.FIL");  // byte order
  EXPECT_EQ(Find("DATA.FIL", HostMatch::kFound), "DATA.FIL");
  EXPECT_EQ(Find("sub\\INNER.TXT", HostMatch::kFound), "Sub/Inner.txt");
  // Equal ignoring case beats the short form, even in the caller's spelling.
  EXPECT_EQ(Find("both\\abcdefghij", HostMatch::kFound), "both/ABCDEFGH.IJ");
}

TEST_F(FindOnHostTest, ALongNameIsFoundByItsShortForm) {
  EXPECT_EQ(Find("file.tex", HostMatch::kFound), "File.Text");
  EXPECT_EQ(Find("abcdefghij", HostMatch::kFound), "abcdefghij");  // the caller's spelling
  EXPECT_EQ(Find("AbcdefghiJ", HostMatch::kFound), "ABCDEFGHIJ");  // else byte order
  EXPECT_EQ(Find("abcdefgh.ij", HostMatch::kFound), "ABCDEFGHIJ");
  // A host name that breaks the rules has no short form.
  EXPECT_EQ(Find("lone\\racesetu.fil", HostMatch::kMissingFile), "lone/racesetu.fil");
}

TEST_F(FindOnHostTest, AMissingFileIsToBeCreatedInTheCallersSpelling) {
  EXPECT_EQ(Find("SUB\\NewFile.Dat", HostMatch::kMissingFile), "Sub/NewFile.Dat");
  EXPECT_EQ(Find("sub\\LongFileName", HostMatch::kMissingFile), "Sub/LongFile.Nam");
  EXPECT_EQ(Find("sub\\..\\racesetu.fil", HostMatch::kMissingFile), "racesetu.fil");
}

TEST_F(FindOnHostTest, AMissingOrNonDirectoryOnTheWayIsAMissingDirectory) {
  Find("nodir\\racesetu.fil", HostMatch::kMissingDirectory);
  Find("nodir\\deeper\\racesetu.fil", HostMatch::kMissingDirectory);
  Find("plain.txt\\racesetu.fil", HostMatch::kMissingDirectory);
}

TEST_F(FindOnHostTest, AFinalSeparatorNamesTheDirectoryItself) {
  EXPECT_EQ(Find("sub\\", HostMatch::kFound), "Sub");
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
