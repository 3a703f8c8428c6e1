/*
 * Looks up DOS-style names in small directory trees on the real file system and compares the
 * result, the host path and the text about unmapped characters with table rows. A name passes
 * through ParseHostName, or through ParseDosName with a stated working directory, before
 * FindOnHost searches the host for it. Tests that need a certain encoding set the parsed name's
 * encoding pointer between those two steps, so the HostEncoding has to outlive the search. Several
 * trees hold names that differ in letter case alone, so the tests need a file system that tells
 * case apart.
 */
#include "files/host_names.h"

#include <gtest/gtest.h>

#include "files/current_directory.h"
#include "files/dos_name.h"
#include "support/generated_locale.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

using testing::InChild;
using testing::ScratchDirectory;

// The enumerator's value indexes the table, so the strings must stand in the order of
// HostMatch::Result, and a further result needs its own string or the index runs past the array.
// Comparing words instead of numbers makes a failed expectation readable.
std::string_view ResultName(HostMatch::Result result) {
  constexpr std::string_view kNames[] = {"found", "missing file", "missing directory"};
  return kNames[result];
}

class FindOnHostTest : public ::testing::Test {
 protected:
  // Pairs such as Data.Fil and DATA.FIL, or abcdefghij and ABCDEFGHIJ, stand side by side on
  // purpose: with both present, a row shows which one the rules prefer, not merely that one was
  // found. Adding a file here can change the winner of an existing row.
  FindOnHostTest() {
    for (const char* file : {"Data.Fil", "DATA.FIL", "abcdefghij", "ABCDEFGHIJ", "File.Text",
                             "plain.txt", "Sub/Inner.txt", "both/abcdefghij", "both/ABCDEFGH.IJ",
                             "lone/racesetup.fil", "backups/racesetu.fil~", "backups/SETUP.TXT~",
                             "backups/SETUP.TXT#", "backups/Setup.TxtBak", "Directory/Inner.txt"}) {
      std::string path = file;
      // The path is cut at its first slash, so one directory level is made. MakeDirectory is
      // called again for later files of the same directory and has to accept one that is already
      // there.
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
  // A typed name of more than eight characters without a dot runs on into the extension:
  // abcdefghij is also looked for as abcdefgh.ij, and LongFileName becomes LongFile.Nam, its last
  // letter dropped. Host names are shortened likewise, so File.Text answers to file.tex and
  // Directory to director.y.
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
    HostMatch match = FindOnHost(ParseHostName(dir_.DosPath(c.name)), c.match);
    EXPECT_EQ(ResultName(match.result), ResultName(c.result));
    // A missing directory leaves no place where the file could be created, so there is no path to
    // compare. A missing file does have one, and it is checked below like a found one.
    if (match.result == HostMatch::kMissingDirectory) continue;
    EXPECT_EQ(match.path, dir_.HostPath(c.path));
  }
}

// Typed names are code page 437 (é is 0x82, É 0x90); the host holds UTF-8
// names and, now and then, the very bytes.
TEST(FindOnHostEncodingTest, FindsANameByItsBytesOrByItsCharactersInTheHostsEncoding) {
  ScratchDirectory dir;
  for (const char* file : {"utf8/caf\xC3\xA9.txt", "both/caf\xC3\xA9.txt", "both/caf\x82.txt",
                           "upper/CAF\x82.TXT", "upper/caf\xC3\xA9.txt", "long/caf\u00E9beignet",
                           "R\xC3\xA9union/Inner.txt", "euro/\xE2\x82\xAC.txt"}) {
    const std::string path = file;
    dir.MakeDirectory(path.substr(0, path.find('/')));
    dir.Write(path, "x");
  }
  const HostEncoding utf8("C.UTF-8");
  const HostEncoding c_locale("C");
  struct Case {
    std::string name;  // below the scratch directory, in code page 437
    // A reference, so both encodings must be declared before the table and live as long as it
    // does.
    const HostEncoding& encoding;
    FileMatch match;
    HostMatch::Result result;
    std::string path;  // relative to the scratch directory, for a found or missing file
    bool unmapped;     // the match says which character had no form
    std::string why;
  };
  constexpr auto kShortFormToo = FileMatch::kShortFormToo;
  constexpr auto kLetterCaseOnly = FileMatch::kLetterCaseOnly;
  // The row for long/ tells characters from bytes: cafébeignet is cut after eight characters into
  // cafébeig and net. Counted in UTF-8 bytes, where é takes two, the cut would fall after cafébei
  // and give the extension gne, and the typed name would miss the file.
  const Case cases[] = {
      {"utf8\\caf\x82.txt", utf8, kShortFormToo, HostMatch::kFound, "utf8/caf\xC3\xA9.txt", false,
       "the characters a user sees"},
      {"UTF8\\CAF\x82.TXT", utf8, kLetterCaseOnly, HostMatch::kFound, "utf8/caf\xC3\xA9.txt", false,
       "a-z in any case, for a file the program writes too"},
      {"utf8\\CAF\x90.TXT", utf8, kShortFormToo, HostMatch::kMissingFile, "utf8/CAF\xC3\x89.TXT",
       false, "only a-z change case: \xC3\x89 is not \xC3\xA9; a missing file is spelled in UTF-8"},
      {"utf8\\caf\xC3\xA9.txt", utf8, kShortFormToo, HostMatch::kFound, "utf8/caf\xC3\xA9.txt",
       false, "the bytes themselves, as a redirected input types them"},
      {"both\\caf\x82.txt", utf8, kShortFormToo, HostMatch::kFound, "both/caf\x82.txt", false,
       "a tie goes to the bytes"},
      {"upper\\caf\x82.txt", utf8, kShortFormToo, HostMatch::kFound, "upper/CAF\x82.TXT", false,
       "the bytes beat the characters even in the caller's spelling"},
      {"long\\caf\x82"
       "beig.net",
       utf8, kShortFormToo, HostMatch::kFound,
       "long/caf\xC3\xA9"
       "beignet",
       false, "the short form counts characters, not bytes"},
      {"r\x82union\\inner.txt", utf8, kShortFormToo, HostMatch::kFound, "R\xC3\xA9union/Inner.txt",
       false, "a directory on the way"},
      {"euro\\x.txt", utf8, kShortFormToo, HostMatch::kMissingFile, "euro/x.txt", false,
       "a host name with no code page 437 form is passed over"},
      {"utf8\\caf\x82.txt", c_locale, kShortFormToo, HostMatch::kMissingFile, "utf8/caf\x82.txt",
       false, "the C locale: bytes as they are, with nothing to say of them"},
      {"both\\caf\x82.txt", c_locale, kShortFormToo, HostMatch::kFound, "both/caf\x82.txt", false,
       "found by its bytes, so nothing to say"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.encoding.codeset() + ": " + c.why);
    HostName name = ParseHostName(dir.DosPath(c.name));
    // The encoding is set after parsing and before the search. The name holds a pointer to it, not
    // a copy.
    name.encoding = &c.encoding;
    const HostMatch match = FindOnHost(name, c.match);
    EXPECT_EQ(ResultName(match.result), ResultName(c.result));
    if (match.result != HostMatch::kMissingDirectory) {
      EXPECT_EQ(match.path, dir.HostPath(c.path));
    }
    // No row of this table expects an unmapped character, not even under the C locale, so text
    // that turns up here is a failure and is printed. The ISO 8859-1 test below has the rows that
    // do expect it.
    EXPECT_EQ(!match.unmapped.empty(), c.unmapped) << match.unmapped;
  }
}

// In ISO 8859-1 é has a form (0xE9) and the shade ░ (0xB0) has none: a name
// holding it is looked for by its bytes, and the match says so.
TEST(FindOnHostEncodingTest, AnEightBitLocaleFindsWhatItCanWriteAndSaysWhatItCannot) {
  const testing::GeneratedLocale latin1("en_US", "ISO-8859-1");
  if (latin1.name().empty()) GTEST_SKIP() << "no locale sources to make an ISO 8859-1 locale";
  ScratchDirectory dir;
  // The host name holds the single byte 0xE9, so a typed 0x82 finds it only if it is converted; a
  // search by bytes alone would miss it.
  dir.Write("caf\xE9.txt", "x");
  struct Case {
    std::string name;
    HostMatch::Result result;
    std::string path;
    std::string unmapped;
  };
  // The last row has the unmapped character in a directory name. The directory is missing, yet the
  // match must still carry the text, so the report does not depend on how far the search got.
  const Case cases[] = {
      {"caf\x82.txt", HostMatch::kFound, "caf\xE9.txt", ""},
      {"\xB0.txt", HostMatch::kMissingFile, "\xB0.txt",
       "code page 437 character 0xB0 (U+2591) has no form in the locale's ISO-8859-1: the name "
       "was looked for byte for byte"},
      {"nod\xB0\\caf\x82.txt", HostMatch::kMissingDirectory, "", "0xB0 (U+2591)"},
  };
  // In a child: the C library keeps what LOCPATH made it read for as long as the process lives.
  const std::string report = InChild([&] {
    // LOCPATH must be set before the HostEncoding is made, since that is when the generated locale
    // is looked up by name.
    setenv("LOCPATH", latin1.path().c_str(), 1);
    const HostEncoding encoding(latin1.name().c_str());
    // Stops early if the locale did not load as meant: under another character set the rows would
    // test something else.
    if (encoding.codeset() != "ISO-8859-1") return "the locale's set is " + encoding.codeset();
    // Mismatches are gathered as text and returned, because the child's outcome reaches the parent
    // as the string that InChild gives back. An empty string means that the rows held.
    std::string wrong;
    for (const Case& c : cases) {
      HostName name = ParseHostName(dir.DosPath(c.name));
      name.encoding = &encoding;
      const HostMatch match = FindOnHost(name, FileMatch::kShortFormToo);
      const bool path_right =
          match.result == HostMatch::kMissingDirectory || match.path == dir.HostPath(c.path);
      // Finding an empty string succeeds in whatever text is searched, so the comparison of the
      // two empty() answers is what catches unexpected text. A row may give just a fragment, as
      // the last one does.
      const bool unmapped_right = c.unmapped.empty() == match.unmapped.empty() &&
                                  match.unmapped.find(c.unmapped) != std::string::npos;
      if (match.result != c.result || !path_right || !unmapped_right) {
        wrong += c.path + ": " + std::string(ResultName(match.result)) + " " + match.path + " (" +
                 match.unmapped + ")\n";
      }
    }
    return wrong;
  });
  EXPECT_EQ(report, "");
}

TEST(FindOnHostWorkingDirectoryTest, IsTheWorkingDirectoryItselfNeverALookAlike) {
  ScratchDirectory dir;
  dir.MakeDirectory(".racing");
  dir.MakeDirectory(".RACING");
  // The look-alike directory holds the very file that is asked for, so a search that strays into
  // .RACING reports it found, where the rows expect a missing file in .racing.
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
    // The HostName is put together by hand from the parsed name and the host path of the working
    // directory. The DOS text of that directory serves the parser, while the host path tells the
    // search where to begin; both must describe the same directory.
    HostMatch match = FindOnHost({ParseDosName(c.name, text), working}, FileMatch::kShortFormToo);
    EXPECT_EQ(ResultName(match.result), ResultName(c.result)) << c.name;
    EXPECT_EQ(match.path, c.path) << c.name;
  }
}

}  // namespace
}  // namespace setupcnv
