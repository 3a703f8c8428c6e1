// The tables of the README and of the pages under doc/ are what a user relies on without
// reading the sources, so each is held to the code that reads or writes its format: the setup
// line's columns by converting a line built from the table, the record layout and the configuration
// fields by their tables in the code, the errors by their texts, the packages by the dependency
// script.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "docs/readme_table.h"
#include "errors/run_error.h"
#include "record/convert_setup_line.h"
#include "record/setup_line.h"
#include "record/setup_record.h"

namespace setupcnv {
namespace {

using readme::Code;
using readme::ReadFile;
using readme::Row;
using readme::Table;
using readme::Trim;

// Both ends are one-based and inclusive, as the tables print them, so code that indexes a string
// takes one off `first`.
struct Columns {
  std::size_t first = 0;
  std::optional<std::size_t> last;  // none: to the end of the line
};

// "1-17", "217", "231 on".
Columns ParseColumns(const std::string& text) {
  // `stoul` stops at the first character that is not a digit, so "1-17" gives 1 and "231 on" gives
  // 231. Text that starts with no number throws, which ends the test as failed.
  Columns columns{std::stoul(text), std::nullopt};
  if (text.ends_with(" on")) return columns;
  const std::size_t dash = text.find('-');
  // "217" has no dash and covers the single column 217 to 217; "1-17" takes the 17 after its dash.
  columns.last = dash == std::string::npos ? columns.first : std::stoul(text.substr(dash + 1));
  return columns;
}

// The pointer is into `kRaceSetupLayout` itself, not to a copy, because a caller subtracts the
// table's start from it to get the field's index. An unknown name gives null, which callers have
// to check.
const RecordField* FieldNamed(std::string_view name) {
  for (const RecordField& field : kRaceSetupLayout)
    if (field.name == name) return &field;
  return nullptr;
}

constexpr std::string_view kFormats = "doc/formats.md";
constexpr std::string_view kNotRead = "(not read)";
const std::string kSetupHeading = "| Columns | Field | Becomes |";

// The columns the code cuts, by the name the README gives them.
std::map<std::string, SetupColumns> CodeColumns() {
  std::map<std::string, SetupColumns> columns;
  // The names count from 1, and the number joins the key after a space, so fields that share a
  // name still get keys of their own.
  for (int k = 1; k <= kNameCount; ++k)
    columns.emplace(std::string(SetupNameColumns(k).name) + " " + std::to_string(k),
                    SetupNameColumns(k));
  for (const SetupColumns& field : {kLineCode1Columns, kLineCode2Columns, kCodeSwitchColumns,
                                    kRaceLabelColumns, kRaceNumberColumns}) {
    columns.emplace(std::string(field.name), field);
  }
  return columns;
}

TEST(ReadmeTest, SetupColumnsAreTheOnesTheConversionCuts) {
  const std::vector<Row> rows = Table(kFormats, kSetupHeading);
  // Each match is erased from this copy. What is left at the end is a field the table omits, and a
  // second row for the same field finds nothing and fails.
  std::map<std::string, SetupColumns> code = CodeColumns();
  std::vector<Columns> in_order;
  for (const Row& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const Columns columns = ParseColumns(row[0]);
    // Ranges marked as not read are kept too, since the check for gaps further down needs every
    // row.
    in_order.push_back(columns);
    if (row[1] == kNotRead) continue;
    const auto found = code.find(row[1]);
    ASSERT_NE(found, code.end()) << "the code cuts no field called " << row[1];
    EXPECT_EQ(columns.first, found->second.column) << row[1];
    EXPECT_EQ(columns.last, found->second.LastColumn()) << row[1];
    code.erase(found);
  }
  for (const auto& [name, columns] : code) ADD_FAILURE() << name << " is missing from the README";
  // Together the rows cover every column once, the last one open-ended past the line's end.
  std::size_t next = 1;
  for (const Columns& columns : in_order) {
    EXPECT_EQ(columns.first, next);
    // After "1-17" the next row has to start at 18. After an open-ended row `next` is 0, which no
    // one-based range starts at, so a row following it fails.
    next = columns.last ? *columns.last + 1 : 0;
  }
  EXPECT_FALSE(in_order.empty() || in_order.back().last.has_value());
  EXPECT_EQ(in_order.back().first, kSetupLineLength + 1);
}

// A line made from the table alone, a marker in each field's columns, converted by the
// program's own code: every field must land where the table says it goes.
TEST(ReadmeTest, SetupColumnsBecomeTheRecordFieldsNamed) {
  const std::vector<Row> rows = Table(kFormats, kSetupHeading);
  // The ten extra blanks give the open-ended last row real characters to hold, so the test also
  // sees what happens to a line longer than the setup line's length.
  std::string line(kSetupLineLength + 10, ' ');
  std::vector<std::string> markers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Columns columns = ParseColumns(rows[i][0]);
    const std::size_t last = columns.last.value_or(line.size());
    const std::string becomes = Code(rows[i][2]);
    // Row 0 is filled with 'a', row 24 with 'y', and row 25 starts again at 'a'. The modulus of 25
    // leaves 'z' out, so that letter can mark the columns that must not be read.
    std::string marker(last - columns.first + 1, static_cast<char>('a' + i % 25));
    if (rows[i][1] == kNotRead) marker.assign(marker.size(), 'z');
    // These two fields are interpreted rather than copied, so a run of letters would not do: one
    // selects a configuration code, the other is parsed as a number.
    if (becomes == "ConfigCode") marker = "1";
    if (becomes == "RaceNumber") marker = "42";
    // As many characters are replaced as are put in, so the line keeps its length and later
    // columns stay in place. A marker shorter than its range, such as "42", leaves blanks after
    // it.
    line.replace(columns.first - 1, marker.size(), marker);
    markers.push_back(marker);
  }
  ConfigRecord config;
  // The two codes differ so that taking the wrong one shows: the setup line's "1" has to bring the
  // 'L' into the record, not the 'D'.
  config.bytes[48] = 'D';
  config.bytes[49] = 'L';
  RaceSetupRecord record;
  ConvertSetupLine(line, config, record);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][1] == kNotRead) continue;
    const std::string becomes = Code(rows[i][2]);
    const RecordField* field = FieldNamed(becomes);
    ASSERT_NE(field, nullptr) << "the record has no field " << becomes;
    // The field's index in the layout table serves as its `SetupField` value, so the enum and the
    // table have to keep the same order.
    const auto setup_field = static_cast<SetupField>(field - kRaceSetupLayout.data());
    std::string expected = markers[i];
    if (becomes == "ConfigCode") {
      expected = "L";  // the alternate code, as "1" asks
    } else if (becomes == "RaceNumber") {
      // The number is stored as a 16-bit integer, not as the digits of the marker, so it is
      // compared by value and skips the text comparison below.
      EXPECT_EQ(ReadInt16(record, setup_field), 42);
      continue;
    }
    if (rows[i][2].find("upper-cased") != std::string::npos)
      std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
    // A text field is as wide as the layout says: a shorter marker is padded with blanks, a longer
    // one is cut at the field's width.
    expected.resize(static_cast<std::size_t>(field->width), ' ');
    EXPECT_EQ(FieldText(record, setup_field), expected) << rows[i][1];
  }
  const std::string_view bytes(reinterpret_cast<const char*>(record.bytes.data()),
                               record.bytes.size());
  // The whole record is searched, not just the named fields. Both cases count, because an
  // upper-cased field would have turned a stray 'z' into 'Z'.
  EXPECT_EQ(bytes.find_first_of("zZ"), std::string_view::npos) << "a column not read was read";
}

// A type name outside these three fails the test here; `kText` is then returned only so that the
// remaining rows are still checked.
FieldKind KindNamed(const std::string& type) {
  if (type == "signed 16-bit") return FieldKind::kInt16;
  if (type == "zero bytes") return FieldKind::kZeroBytes;
  EXPECT_EQ(type, "text");
  return FieldKind::kText;
}

TEST(ReadmeTest, RecordLayoutIsTheRecordsTable) {
  const std::vector<Row> rows = Table(kFormats, "| Offset | Width | Field | Type | Written as |");
  // The sizes have to agree before the loop, which uses one index for both the page's rows and the
  // layout.
  ASSERT_EQ(rows.size(), kRaceSetupLayout.size());
  // Where the setup table sends each column range, for the "Written as" column.
  std::map<std::string, std::string> source_columns;
  for (const Row& row : Table(kFormats, kSetupHeading)) source_columns[Code(row[2])] = row[0];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RecordField& field = kRaceSetupLayout[i];
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(std::stoi(rows[i][0]), field.offset) << field.name;
    EXPECT_EQ(std::stoi(rows[i][1]), field.width) << field.name;
    EXPECT_EQ(Code(rows[i][2]), field.name);
    EXPECT_EQ(KindNamed(rows[i][3]), field.kind) << field.name;
    const std::string& written = rows[i][4];
    const auto source = source_columns.find(std::string(field.name));
    // Fields that no setup column feeds have no source to compare. ConfigCode is left out because
    // the record receives a code chosen from the configuration, not the column's own character.
    if (source != source_columns.end() && field.name != "ConfigCode") {
      EXPECT_NE(written.find(source->second), std::string::npos)
          << field.name << ": " << written << " names other columns than " << source->second;
    }
  }
}

TEST(ReadmeTest, ConfigurationFieldsAreTheOnesTheRecordReads) {
  ConfigRecord config;
  // Byte 0 holds 1, byte 1 holds 2 and so on, wrapping at 256. Neighbouring bytes differ, so an
  // accessor that is one byte off gives a different value from the one the table points to.
  for (std::size_t i = 0; i < config.bytes.size(); ++i)
    config.bytes[i] = static_cast<std::uint8_t>(i + 1);
  // The stamp is turned back into its two bytes, low byte first: 0x0201 becomes 01 02. Going
  // through the unsigned type keeps a negative stamp's sign bits out of the shift.
  auto stamp_bytes = [](std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
  };
  // Each field as the bytes the program takes from the record.
  std::map<std::string, std::function<std::string()>> read = {
      {"RootDir", [&] { return std::string(config.RootDir()); }},
      {"SubDir", [&] { return std::string(config.SubDir()); }},
      {"DefaultCode", [&] { return std::string(1, static_cast<char>(config.DefaultCode())); }},
      {"AlternateCode", [&] { return std::string(1, static_cast<char>(config.AlternateCode())); }},
      {"SetupStamp", [&] { return stamp_bytes(config.SetupStamp()); }},
  };
  for (const Row& row : Table(kFormats, "| Offset | Width | Field | Use |")) {
    const std::string name = Code(row[2]);
    const auto found = read.find(name);
    ASSERT_NE(found, read.end()) << "the program reads no field " << name;
    const auto offset = std::stoul(row[0]);
    const auto width = std::stoul(row[1]);
    // Offset and width come from the page, so they are checked before they are used to form a
    // pointer into the record.
    ASSERT_LE(offset + width, config.bytes.size()) << name;
    EXPECT_EQ(found->second(),
              std::string(reinterpret_cast<const char*>(&config.bytes[offset]), width))
        << name << " is not at offset " << offset << ", width " << width;
    read.erase(found);
  }
  for (const auto& [name, reader] : read) ADD_FAILURE() << name << " is missing from the README";
}

// Every number the program has a text for is listed, with that text, and nothing else is.
void ExpectEveryErrorWithItsText(const std::map<int, std::string>& listed, const char* where) {
  for (int number = 0; number < 256; ++number) {
    const std::string_view text = ErrorText(number);
    const auto found = listed.find(number);
    if (text.empty()) {
      EXPECT_EQ(found, listed.end()) << number << " has no text in the program";
      continue;
    }
    ASSERT_NE(found, listed.end()) << "error " << number << " is missing from " << where;
    EXPECT_EQ(found->second, text) << number;
  }
}

TEST(ReadmeTest, ErrorTableHasEveryNumberWithItsText) {
  const std::vector<Row> rows =
      Table("doc/errors.md", "| Error | Text | Typical causes | What to do |");
  std::map<int, std::string> listed;
  for (const Row& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    EXPECT_FALSE(row[2].empty() || row[3].empty()) << row[0];
    // `emplace` keeps the first entry and reports false for a repeated number, so a duplicate row
    // fails instead of silently replacing a text.
    EXPECT_TRUE(listed.emplace(std::stoi(row[0]), row[1]).second) << row[0] << " twice";
  }
  ExpectEveryErrorWithItsText(listed, "doc/errors.md");
}

// setupcnv(1)'s ERRORS section: an item ".It NN Text" per number, each with a typical cause
// and what to do.
TEST(ReadmeTest, ManPageErrorsHaveEveryNumberWithItsText) {
  std::istringstream page(ReadFile(readme::PagePath("doc/setupcnv.1")));
  std::map<int, std::string> listed;
  std::map<int, std::string> bodies;
  // Stays -1 until the first item, so introductory lines of the section are not credited to a
  // number.
  int current = -1;
  bool in_errors = false;
  for (std::string line; std::getline(page, line);) {
    // Each section heading decides afresh, so collecting stops at whichever section follows
    // ERRORS.
    if (line.starts_with(".Sh ")) in_errors = line == ".Sh ERRORS";
    if (!in_errors) continue;
    if (line.starts_with(".It ")) {
      const std::string item = line.substr(4);
      current = std::stoi(item);
      const std::size_t space = item.find(' ');
      ASSERT_NE(space, std::string::npos) << line;
      EXPECT_TRUE(listed.emplace(current, item.substr(space + 1)).second) << current << " twice";
    } else if (current >= 0) {
      bodies[current] += line + "\n";
    }
  }
  ASSERT_FALSE(listed.empty()) << "setupcnv(1) has no ERRORS section";
  for (const auto& [number, text] : listed) {
    // An item with nothing under it gets an empty body here and so fails both expectations.
    const std::string& body = bodies[number];
    EXPECT_NE(body.find("Typical cause: "), std::string::npos) << number << " has no cause";
    EXPECT_NE(body.find("What to do: "), std::string::npos) << number << " says nothing to do";
  }
  ExpectEveryErrorWithItsText(listed, "setupcnv(1)");
}

// Only standard output is captured, and the exit status is dropped. A command that fails shows up
// through missing or different text, and a pipe that cannot be opened gives an empty string.
std::string CommandOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  return out;
}

TEST(ReadmeTest, PackagesAreTheDependencyScriptsLists) {
  std::istringstream readme(ReadFile(readme::PagePath("README.md")));
  std::vector<std::string> commands;
  for (std::string line; std::getline(readme, line);)
    if (line.starts_with("apt-get install ")) commands.push_back(line.substr(16) + "\n");
  ASSERT_EQ(commands.size(), 2u);
  const std::string script = "sh " SETUPCNV_SOURCE_DIR "/tools/deps.sh --list ";
  // Order matters: the README's first install command is held to the demo list, the second to the
  // test list.
  EXPECT_EQ(commands[0], CommandOutput(script + "demo"));
  EXPECT_EQ(commands[1], CommandOutput(script + "test"));
}

TEST(ReadmeTest, ToolExitCodesAreTheOnesTheirHelpGives) {
  for (const std::string tool : {"rsdump", "setupchk"}) {
    SCOPED_TRACE(tool);
    const std::string help = CommandOutput(SETUPCNV_BINARY_DIR "/tools/" + tool + " --help");
    std::set<std::string> from_help;
    // Reading starts at the heading, so indented option lines earlier in the help are not mistaken
    // for exit codes.
    std::istringstream lines(help.substr(help.find("Exit codes:")));
    // A code's line starts with two spaces; the rest of its text is indented further.
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("  ") && !line.starts_with("   ")) {
        const std::string code_and_text = Trim(line);
        from_help.insert(code_and_text.substr(0, code_and_text.find(' ')));
      }
    std::set<std::string> from_readme;
    // The tool's cell is compared with its backticks on, as the table writes it. Sets are used, so
    // the order of rows and several rows for one code make no difference.
    for (const Row& row : Table("README.md", "| Tool | Code | When |"))
      if (row[0] == "`" + tool + "`") from_readme.insert(row[1]);
    // Without this, a help text and a table that both yielded no codes would count as equal.
    EXPECT_FALSE(from_help.empty());
    EXPECT_EQ(from_readme, from_help);
  }
}

}  // namespace
}  // namespace setupcnv
