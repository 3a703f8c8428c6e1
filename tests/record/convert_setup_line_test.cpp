#include "record/convert_setup_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/escape.h"
#include "errors/run_error.h"
#include "record/numeric_value.h"
#include "record/setup_line.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using namespace std::string_literals;

ConfigRecord Config(std::uint8_t default_code, std::uint8_t alternate_code) {
  ConfigRecord config;
  config.bytes[48] = default_code;
  config.bytes[49] = alternate_code;
  config.bytes[88] = 0x34;  // SetupStamp 0x1234
  config.bytes[89] = 0x12;
  return config;
}

const ConfigRecord kConfig = Config('X', 'Y');

std::string Converted(std::string_view line, const ConfigRecord& config = kConfig) {
  RaceSetupRecord record;
  ConvertSetupLine(line, config, record);
  return {record.bytes.begin(), record.bytes.end()};
}

// Spaces up to `column`, then `text` from there.
std::string LineWith(std::size_t column, std::string_view text) {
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

// A record may be converted straight into memory that holds anything (a batch
// being filled): every byte of it is written, and none beside it.
TEST(ConvertSetupLine, WritesEveryByteOfTheRecordAndNoneBesideIt) {
  std::string full_line;
  for (int i = 0; i < 246; ++i) full_line += static_cast<char>('!' + i % 90);
  for (const std::string& line : {full_line, full_line.substr(0, 229), "jones"s, ""s}) {
    std::array<std::uint8_t, kRaceSetupRecordLength + 2> area;  // a guard byte either side
    area.fill(0xAA);
    ConvertSetupLine(
        line, kConfig,
        std::span<std::uint8_t, kRaceSetupRecordLength>(area.data() + 1, kRaceSetupRecordLength));
    EXPECT_EQ(area.front(), 0xAA) << line.size();
    EXPECT_EQ(area.back(), 0xAA) << line.size();
    EXPECT_EQ(std::string(area.begin() + 1, area.end() - 1), Converted(line)) << line.size();
  }
}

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
    EXPECT_EQ(Converted(c.line, c.config).substr(14, 2), c.config_code) << c.line.substr(216);
  }
}

TEST(ConvertSetupLine, NamesAreUpperCasedInAToZOnlyAndCutAtFixedColumns) {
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
    EXPECT_EQ(Converted(LineWith(229, c.columns)).substr(235, 2), c.stored) << c.columns;
  }
  EXPECT_EQ(Converted(std::string(228, '9')).substr(235, 2), "\x00\x00"s);
}

// The usual texts of the race number's columns are read at once, the rest by
// NumericValue: every text that two columns, one column (a line of 229) or none
// (a line of 228) can hold must give NumericValue's rounded value or its error.
TEST(ConvertSetupLine, RaceNumberOfEveryTextIsNumericValuesRounded) {
  std::vector<std::string> wrong;
  const auto check = [&wrong](const std::string& line) {
    const std::string_view columns = kRaceNumberColumns.In(line);
    std::int16_t expected = 0;
    const int expected_error =
        testing::RaisedError([&] { expected = RoundToInt16(NumericValue(columns)); });
    RaceSetupRecord record;
    const int error = testing::RaisedError([&] { ConvertSetupLine(line, kConfig, record); });
    const std::int16_t stored = ReadInt16(record, SetupField::kRaceNumber);
    if (error != expected_error || (error == 0 && stored != expected)) {
      wrong.push_back(Escape(columns, EscapeStyle::kQuotedBytes) + " gives " +
                      std::to_string(stored) + ", error " + std::to_string(error));
    }
  };
  std::string line(kSetupLineLength, ' ');
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      line[kRaceNumberColumns.column - 1] = static_cast<char>(first);
      line[kRaceNumberColumns.column] = static_cast<char>(second);
      check(line);
    }
  }
  line.resize(kRaceNumberColumns.column);
  for (int only = 0; only < 256; ++only) {
    line.back() = static_cast<char>(only);
    check(line);
  }
  line.resize(kRaceNumberColumns.column - 1);
  check(line);
  wrong.resize(std::min<std::size_t>(wrong.size(), 20));
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(ConvertSetupLine, UnsuitableSuffixInRaceNumberIsTypeMismatch) {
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
