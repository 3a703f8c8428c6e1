#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors/run_error.h"
#include "files/current_directory.h"
#include "support/case_name.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using testing::RaisedError;

struct NameCase {
  std::string name;
  std::optional<std::string> current_directory;
  std::string expected;  // the normalised text, or empty when `error` is raised
  int error = 0;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

const std::optional<std::string> kRacing = "C:\\RACING";
const std::optional<std::string> kDotted = "C:\\home\\al\\.racing";  // no DOS name
const std::optional<std::string> kRoot = "C:\\";
const std::optional<std::string> kNoDirectory = std::nullopt;

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  while (times-- > 0) text += piece;
  return text;
}

const NameCase kNameCases[] = {
    // Drive and directory.
    {"C:\\DATA\\95\\racesetu.fil", kRacing, "C:\\DATA\\95\\RACESETU.FIL"},
    {"c:/data/95/racesetu.fil", kRacing, "C:\\DATA\\95\\RACESETU.FIL"},
    {"setup.txt", kRacing, "C:\\RACING\\SETUP.TXT"},
    {"c:fwconfig.sys", kRacing, "C:\\RACING\\FWCONFIG.SYS"},
    {"\\flngwrks.exe", kRacing, "C:\\FLNGWRKS.EXE"},
    {"D:\\DATA\\95\\racesetu.fil", kRacing, "", error::kDeviceUnavailable},
    {"d:setup.txt", kRacing, "", error::kDeviceUnavailable},
    {"1:setup.txt", kRacing, "", error::kDeviceUnavailable},
    {"", kRacing, "", error::kBadFileNameOrNumber},
    {"setup.txt", kNoDirectory, "", error::kDeviceUnavailable},
    {"C:\\setup.txt", kNoDirectory, "C:\\SETUP.TXT"},
    // 8.3: a dot before the ninth character, the extension cut at three.
    {"ABCDEFGHIJ", kRacing, "C:\\RACING\\ABCDEFGH.IJ"},
    {"abcdefghijklmn", kRacing, "C:\\RACING\\ABCDEFGH.IJK"},
    {"abcdefghij.txt", kRacing, "", error::kBadFileName},
    {"ABCDEFGH.TXT", kRacing, "C:\\RACING\\ABCDEFGH.TXT"},
    {"FILE.TEXT", kRacing, "C:\\RACING\\FILE.TEX"},
    {"SETUP.TXT ", kRacing, "C:\\RACING\\SETUP.TXT"},
    {"MY FILE.TXT", kRacing, "C:\\RACING\\MY FILE.TXT"},
    {"LONGDIRECTORY\\x", kRacing, "C:\\RACING\\LONGDIRE.CTO\\X"},
    {"A.B.C", kRacing, "", error::kBadFileName},
    {"NAME.", kRacing, "C:\\RACING\\NAME."},
    // Only a to z change case.
    {"\xe9t\xe9~!#\x7f", kRacing, "C:\\RACING\\\xe9T\xe9~!#\x7f"},
    // "." and "..", and dots that begin a component.
    {".\\setup.txt", kRacing, "C:\\RACING\\SETUP.TXT"},
    {"..\\setup.txt", kRacing, "C:\\SETUP.TXT"},
    {"C:\\DATA\\95\\..\\..\\X", kRacing, "C:\\X"},
    {"..\\..\\setup.txt", kRacing, "", error::kBadFileName},
    {"C:\\..", kRacing, "", error::kBadFileName},
    {"..\\x", kRoot, "", error::kBadFileName},
    {".x", kRacing, "", error::kBadFileName},
    {"..x", kRacing, "", error::kBadFileName},
    {"...", kRacing, "", error::kBadFileName},
    {"C:\\DATA\\.95\\X", kRacing, "", error::kBadFileName},
    // Separators.
    {"C:\\DATA\\\\95//X", kRacing, "C:\\DATA\\95\\X"},
    {"C:\\DATA\\", kRacing, "C:\\DATA\\"},
    {"C:\\", kRacing, "C:\\"},
    {"C:\\DATA\\..", kRacing, "C:\\"},
    {"C:", kRacing, "C:\\RACING\\"},
    // Wildcards only in the last component.
    {"C:\\A*\\B?\\X", kRacing, "C:\\A*\\B?\\X"},
    {"C:\\DATA\\*.TXT", kRacing, "", error::kBadFileName},
    {"SETUP.TX?", kRacing, "", error::kBadFileName},
    {"SETUP.TXT*", kRacing, "", error::kBadFileName},
    // The length, the drive included.
    {"C:" + Repeat("\\AAAAAAAA", 13) + "\\ABCDEFG.I", kRacing,
     "C:" + Repeat("\\AAAAAAAA", 13) + "\\ABCDEFG.I"},
    {"C:" + Repeat("\\AAAAAAAA", 13) + "\\ABCDEFG.IJ", kRacing, "", error::kBadFileName},
    // It bounds the text on its way, even where a ".." would shorten it again.
    {"C:" + Repeat("\\AAAAAAAA", 15) + "\\..\\..\\X", kRacing, "", error::kBadFileName},
    // The working directory is the host's: upper-cased, but not held to the rules.
    {"racesetu.fil", kDotted, "C:\\HOME\\AL\\.RACING\\RACESETU.FIL"},
    {"C:\\home\\al\\.racing\\racesetu.fil", kDotted, "C:\\HOME\\AL\\.RACING\\RACESETU.FIL"},
    {"\\home/al/.racing\\racesetu.fil", kDotted, "C:\\HOME\\AL\\.RACING\\RACESETU.FIL"},
    {"C:\\HOME\\AL\\.RACING\\RACESETU.FIL", kDotted, "C:\\HOME\\AL\\.RACING\\RACESETU.FIL"},
    {"..\\racesetu.fil", kDotted, "C:\\HOME\\AL\\RACESETU.FIL"},
    {"fwconfig.sys", "C:\\srv\\fw.v2.1", "C:\\SRV\\FW.V2.1\\FWCONFIG.SYS"},
    {"C:\\home\\al\\.racing\\.x", kDotted, "", error::kBadFileName},
    {"C:\\home\\al\\.racing95\\racesetu.fil", kDotted, "", error::kBadFileName},
    {"C:\\home\\al\\.racing", kDotted, "C:\\HOME\\AL\\.RACING"},
    {".", kDotted, "C:\\HOME\\AL\\.RACING"},
    // What ".." leaves of the working directory stays the host's, normalised again too.
    {"..\\x", "C:\\srv\\races+results;old\\95", "C:\\SRV\\RACES+RESULTS;OLD\\X"},
    {"C:\\SRV\\RACES+RESULTS;OLD\\X", "C:\\srv\\races+results;old\\95",
     "C:\\SRV\\RACES+RESULTS;OLD\\X"},
    {"C:\\srv\\races+results;new\\x", "C:\\srv\\races+results;old\\95", "", error::kBadFileName},
    {"C:\\\\racesetu.fil", kRoot, "C:\\RACESETU.FIL"},
    // The length limit: the working directory's part counts as C:\ alone, so a
    // deep working directory holds names as the root does; what ".." leaves of
    // it, and its parents written out, count so too; any other name given in
    // full counts as written.
    {"x", "C:\\" + Repeat("w", 124), "C:\\" + Repeat("W", 124) + "\\X"},
    {"xy", "C:\\" + Repeat("w", 124), "C:\\" + Repeat("W", 124) + "\\XY"},
    {"C:\\" + Repeat("w", 124) + "\\xy", "C:\\" + Repeat("w", 124),
     "C:\\" + Repeat("W", 124) + "\\XY"},
    {Repeat("abcdefgh\\", 13) + "abcdefgh", "C:\\" + Repeat("w", 160),
     "C:\\" + Repeat("W", 160) + Repeat("\\ABCDEFGH", 14)},
    {Repeat("abcdefgh\\", 14) + "x", kRoot, "", error::kBadFileName},
    {Repeat("abcdefgh\\", 14) + "x", "C:\\" + Repeat("w", 160), "", error::kBadFileName},
    {"..\\" + Repeat("abcdefgh\\", 14) + "x", "C:\\" + Repeat("w", 160) + "\\v", "",
     error::kBadFileName},
    {"..\\x", "C:\\" + Repeat("w", 160) + "\\v", "C:\\" + Repeat("W", 160) + "\\X"},
    {"C:\\" + Repeat("w", 160) + "\\x", "C:\\" + Repeat("w", 160) + "\\v",
     "C:\\" + Repeat("W", 160) + "\\X"},
    {"C:\\" + Repeat("abcdefgh\\", 14) + "x", "C:\\" + Repeat("w", 160), "", error::kBadFileName},
};

class NormaliseNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NormaliseNameTest, GivesTheTextOrTheError) {
  const NameCase& c = GetParam();
  auto normalise = [&](std::string_view name) {
    return NormaliseName(name, c.current_directory
                                   ? std::optional<std::string_view>(*c.current_directory)
                                   : std::nullopt);
  };
  if (c.error != 0) {
    std::string text;
    EXPECT_EQ(RaisedError([&] { text = normalise(c.name); }), c.error) << "gave " << text;
    return;
  }
  std::string text = normalise(c.name);
  EXPECT_EQ(text, c.expected);
  // A normalised name names the same file again.
  EXPECT_EQ(normalise(text), text);
}

INSTANTIATE_TEST_SUITE_P(Table, NormaliseNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) {
                           return std::to_string(info.index) + "_" +
                                  testing::CaseName(info.param.name, 28);
                         });

TEST(NormaliseNameTest, RefusesEachForbiddenCharacter) {
  std::string forbidden = "\"+,:;<=>[]|\t\x01\x1f";
  forbidden += '\0';
  for (char c : forbidden) {
    std::string name = "AB" + std::string(1, c) + "C";
    EXPECT_EQ(RaisedError([&] { NormaliseName(name, "C:\\"); }), error::kBadFileName)
        << "code " << int(c);
  }
}

TEST(ParseDosNameTest, KeepsTheCallersSpellingAndTheWorkingPart) {
  DosName name = ParseDosName("sub\\LongFileName", "C:\\home\\.al");
  ASSERT_EQ(name.components.size(), 4u);
  EXPECT_EQ(name.working_components, 2u);
  EXPECT_TRUE(name.whole_working_directory);
  EXPECT_EQ(name.components[1].spelling, ".al");
  EXPECT_EQ(name.components[3].name, "LONGFILE.NAM");
  EXPECT_EQ(name.components[3].spelling, "LongFile.Nam");
  EXPECT_EQ(name.components[3].given, "LongFileName");

  DosName parent = ParseDosName("..\\x", "C:\\home\\.al");
  EXPECT_EQ(parent.working_components, 1u);
  EXPECT_FALSE(parent.whole_working_directory);
}

// A program's name is completed before it is looked for, and the completion
// is held to a limit one below a name's own.
TEST(CompleteProgramNameTest, PutsOnExeWhereThereIsNoExtension) {
  struct Case {
    std::string name;
    std::string current_directory;
    std::optional<std::string> completed;  // the text, or nothing when the name is kept
    int error = 0;
  };
  // 120 characters: "\PROG" makes 125, and ".EXE" then 129.
  const std::string deep = [] {
    std::string text = "C:";
    for (int i = 0; i < 12; ++i) text += "\\DDDDDDDD";
    return text + "\\EEEEEEE.E";
  }();
  const Case cases[] = {
      {"flngwrks", "C:\\home\\al", "C:\\HOME\\AL\\FLNGWRKS.EXE"},
      {"FLNGWRKS.COM", "C:\\", std::nullopt},
      {"setup.", "C:\\", std::nullopt},
      {deep + "\\PRO", "C:\\", deep + "\\PRO.EXE"},  // 128 once completed
      {deep + "\\PROG", "C:\\", std::nullopt, error::kBadFileName},
      {"C:\\", "C:\\", std::nullopt, error::kBadFileName},  // the root has no name to complete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DosName name = ParseDosName(c.name, c.current_directory);
    std::optional<DosName> completed;
    EXPECT_EQ(RaisedError([&] { completed = CompleteProgramName(name); }), c.error);
    if (c.error != 0) continue;
    ASSERT_EQ(completed.has_value(), c.completed.has_value());
    if (!completed) continue;
    EXPECT_EQ(completed->text, *c.completed);
    EXPECT_EQ(completed->counted_length, name.counted_length + 4);
    EXPECT_EQ(completed->components.back().spelling, completed->components.back().name);
  }
}

TEST(CurrentDirectoryTextTest, IsTheDriveAndTheHostPathWithBackslashes) {
  EXPECT_EQ(CurrentDirectoryText("/"), "C:\\");
  EXPECT_EQ(CurrentDirectoryText("/home/al/.racing"), "C:\\home\\al\\.racing");
}

}  // namespace
}  // namespace setupcnv
