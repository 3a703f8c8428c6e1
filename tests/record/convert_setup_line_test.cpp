/*
 * Checks how one text line and a configuration record become a 253-byte race setup record. Tests
 * build a line by columns, counted from 1, pass it through Converted, and compare the whole record
 * or a slice of it, counted from 0. Names lie in 17 columns each of the line and 20 bytes each of
 * the record, so the two sets of positions drift apart and have to be worked out separately.
 * Fields that the line does not reach come out as spaces, or as zero for the race number, while
 * the configured code and stamp are filled in regardless.
 */
#include "record/convert_setup_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using namespace std::string_literals;

// Sets just the four bytes these tests depend on. The stamp is stored low byte first, so 0x34 then
// 0x12 stands for 0x1234 and is expected in the record in that same order.
ConfigRecord Config(std::uint8_t default_code, std::uint8_t alternate_code) {
  ConfigRecord config;
  config.bytes[48] = default_code;
  config.bytes[49] = alternate_code;
  config.bytes[88] = 0x34;  // SetupStamp 0x1234
  config.bytes[89] = 0x12;
  return config;
}

const ConfigRecord kConfig = Config('X', 'Y');

// Building the string from a pair of iterators keeps the record's zero bytes; a conversion from a
// C string would stop at the first one.
std::string Converted(std::string_view line, const ConfigRecord& config = kConfig) {
  RaceSetupRecord record;
  ConvertSetupLine(line, config, record);
  return {record.bytes.begin(), record.bytes.end()};
}

// Spaces up to `column`, then `text` from there.
std::string LineWith(std::size_t column, std::string_view text) {
  // The column counts from 1, so column 220 gets 219 spaces before it. Column 0 would wrap the
  // unsigned subtraction to a huge length.
  return std::string(column - 1, ' ').append(text);
}

const std::string kBlankName(20, ' ');
const std::string kZeroFill1(30, '\0');
const std::string kZeroFill2(12, '\0');
const std::string kNameMarks(9, ' ');

TEST(ConvertSetupLine, FullLineFillsEveryFieldFromItsColumns) {
  const std::string line =
      "Smith, john 7 abc"     // Name1, columns 1-17
      "o'brien-pat      "     // Name2
      "van der berg, kim"     // Name3
      "LEE              "     // Name4
      "                 "     // Name5
      "x                "     // Name6
      "1234567890abcdefg"     // Name7
      "mary-jo  brown  z"     // Name8
      "last one here   ." +   // Name9
      std::string(63, 'q') +  // columns 154-216, not read
      "A"                     // LineCode1, column 217
      "b2"                    // LineCode2
      "1"                     // CodeSwitch
      "Newmkt 8"              // RaceLabel, columns 221-228
      "12"                    // RaceNumber, columns 229-230
      "77 trailing junk";     // not read
  ASSERT_EQ(line.size(), 230u + 16u);

  // Offsets used by the other tests follow from this layout: label 0-9, two line codes 10-13,
  // configured code 14-15, nine names 16-195, name marks 196-204, zeros 205-234, race number
  // 235-236, two zeros 237-238, stamp 239-240, zeros 241-252. The label and the line codes keep
  // their lower case; the names do not. The s suffix is needed on literals holding \x00, which
  // would otherwise be cut there.
  const std::string expected =
      "Newmkt 8  "
      "A "
      "b2"
      "Y "
      "SMITH, JOHN 7 ABC   "
      "O'BRIEN-PAT         "
      "VAN DER BERG, KIM   "
      "LEE                 "
      "                    "
      "X                   "
      "1234567890ABCDEFG   "
      "MARY-JO  BROWN  Z   "
      "LAST ONE HERE   .   " +
      kNameMarks + kZeroFill1 + "\x0C\x00"s + "\x00\x00"s + "\x34\x12"s + kZeroFill2;
  EXPECT_EQ(Converted(line), expected);
}

// The record from NameMarks on, for a line with no race number.
std::string TailFromNameMarks() {
  return kNameMarks + kZeroFill1 + "\x00\x00"s + "\x00\x00"s + "\x34\x12"s + kZeroFill2;
}

TEST(ConvertSetupLine, ShortLineFillsOnlyWhatItReaches) {
  // Ten bytes of label and two codes of two bytes make the 14 spaces. The second line below is
  // exactly 17 letters long, filling Name1 without touching Name2.
  const std::string codes = std::string(14, ' ') + "X ";
  const std::string later_names(8 * 20, ' ');
  EXPECT_EQ(Converted("jones"), codes + "JONES               " + later_names + TailFromNameMarks());
  EXPECT_EQ(Converted("abcdefghijklmnopq"),
            codes + "ABCDEFGHIJKLMNOPQ   " + later_names + TailFromNameMarks());
}

TEST(ConvertSetupLine, EmptyLineGivesSpacesAndTheConfiguredFields) {
  EXPECT_EQ(Converted(""),
            std::string(14, ' ') + "X " + std::string(9 * 20, ' ') + TailFromNameMarks());
}

// A record is built where it is going, in memory that holds anything: every
// byte is written, the zero fills too.
TEST(ConvertSetupLine, WritesEveryByteOfTheRecord) {
  RaceSetupRecord record;
  // 0xAA occurs nowhere in the expected record, so a byte left unwritten shows up as a difference.
  record.bytes.fill(0xAA);
  ConvertSetupLine("", kConfig, record);
  const std::string expected = std::string(14, ' ') + "X " + std::string(9 * 20, ' ') + kNameMarks +
                               std::string(30, '\0') + "\x00\x00"s + "\x00\x00"s + "\x34\x12"s +
                               std::string(12, '\0');
  EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.end()), expected);
}

// Just the character 1 picks byte 49 of the configuration; another character, or a line ending
// before column 220, picks byte 48. The chosen byte is copied as it is, even when it is zero or
// above 0x7F, and a space follows it.
TEST(ConvertSetupLine, CodeSwitchOneSelectsTheAlternateCode) {
  const struct {
    std::string line;
    ConfigRecord config;
    std::string config_code;
  } kCases[] = {
      {LineWith(220, "1"), kConfig, "Y "},
      {LineWith(220, "1Newmkt 812"), kConfig, "Y "},
      {LineWith(220, "2"), kConfig, "X "},
      {LineWith(220, " "), kConfig, "X "},
      {LineWith(220, "l"), kConfig, "X "},
      {std::string(219, '1'), kConfig, "X "},  // column 220 missing
      {LineWith(220, "2"), Config('\0', 'Y'), "\0 "s},
      {LineWith(220, "2"), Config(' ', 'Y'), "  "},
      {LineWith(220, "1"), Config('X', '\0'), "\0 "s},
      {LineWith(220, "1"), Config('X', 0xE9), "\xE9 "},
  };
  for (const auto& c : kCases) {
    // The failure message starts at column 217. That is within reach for each case, the shortest
    // line being 219 characters; substr throws when its start lies past the end.
    EXPECT_EQ(Converted(c.line, c.config).substr(14, 2), c.config_code) << c.line.substr(216);
  }
}

TEST(ConvertSetupLine, NamesAreUpperCasedInAToZOnlyAndCutAtFixedColumns) {
  // The second name holds the characters just outside a-z and A-Z, namely ` { @ [, and bytes above
  // 0x7F, none of which may change. The lone ~ falls in column 35, the first of Name3.
  const std::string line =
      "abcdefghijklmnopq"
      "rstuvwxyz\x80\x81\xE9\xFF`{@["
      "~";
  const std::string names = Converted(line).substr(16, 3 * 20);
  EXPECT_EQ(names,
            "ABCDEFGHIJKLMNOPQ   "
            "RSTUVWXYZ\x80\x81\xE9\xFF`{@[   "
            "~                   ");
}

// Every byte value, in full-width names, alone, and in a name's seventeenth
// column (which is upper-cased apart from the sixteen before it).
TEST(ConvertSetupLine, UpperCasingChangesExactlyTheBytesAToZ) {
  const auto expected = [](int byte) {
    return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
  };
  // Steps of 17 give one full Name1 per round. The last round starts at 255 and wraps to 0 through
  // the remainder, so its line is still 17 bytes long.
  for (int start = 0; start < 256; start += 17) {
    std::string line;
    std::string name;
    for (int i = 0; i < 17; ++i) {
      line += static_cast<char>((start + i) % 256);
      name += expected((start + i) % 256);
    }
    EXPECT_EQ(Converted(line).substr(16, 20), name + "   ") << start;
  }
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Converted(std::string(1, static_cast<char>(byte)))[16], expected(byte)) << byte;
    // Column 17 of the line lands at record byte 16 + 16 = 32.
    EXPECT_EQ(Converted(std::string(16, ' ') + static_cast<char>(byte))[32], expected(byte))
        << byte;
  }
}

TEST(ConvertSetupLine, RaceNumberIsStoredRoundedAsLittleEndian) {
  const struct {
    std::string columns;  // from column 229
    std::string stored;
  } kCases[] = {
      {"12", "\x0C\x00"s}, {"99", "\x63\x00"s}, {"-3", "\xFD\xFF"s},  {"-9", "\xF7\xFF"s},
      {" 7", "\x07\x00"s}, {"7 ", "\x07\x00"s}, {"7", "\x07\x00"s},   {"  ", "\x00\x00"s},
      {"5A", "\x05\x00"s}, {"A5", "\x00\x00"s}, {"&5", "\x05\x00"s},  {"&8", "\x00\x00"s},
      {".4", "\x00\x00"s}, {".5", "\x00\x00"s}, {".6", "\x01\x00"s},  {"5.", "\x05\x00"s},
      {"&@", "\x00\x00"s}, {"1%", "\x01\x00"s}, {"123", "\x0C\x00"s},
  };
  for (const auto& c : kCases) {
    // -3 is 0xFFFD in 16 bits, stored as FD FF. "123" gives 12 because reading ends at column 230,
    // and ".5" gives 0 because a half goes to the even neighbour.
    EXPECT_EQ(Converted(LineWith(229, c.columns)).substr(235, 2), c.stored) << c.columns;
  }
  // A line ending at column 228 has no race number, however many digits come before it.
  EXPECT_EQ(Converted(std::string(228, '9')).substr(235, 2), "\x00\x00"s);
}

TEST(ConvertSetupLine, UnsuitableSuffixInRaceNumberIsTypeMismatch) {
  // The error raised while reading the number must leave ConvertSetupLine unchanged, not turn into
  // a stored zero.
  for (const std::string_view columns : {"-%", "E@", ".&"}) {
    RaceSetupRecord record;
    EXPECT_EQ(
        testing::RaisedError([&] { ConvertSetupLine(LineWith(229, columns), kConfig, record); }),
        error::kTypeMismatch)
        << columns;
  }
}

}  // namespace
}  // namespace setupcnv
