#include "record/convert_setup_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "errors/error_scope.h"
#include "record/numeric_value.h"
#include "record/setup_line.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

struct TextColumns {
  SetupField field;
  SetupColumns columns;
};

constexpr TextColumns kCodeColumns[] = {
    {SetupField::kRaceLabel, kRaceLabelColumns},
    {SetupField::kLineCode1, kLineCode1Columns},
    {SetupField::kLineCode2, kLineCode2Columns},
};
constexpr auto kNameWidth = static_cast<std::size_t>(LayoutOf(SetupField::kName1).width);

std::uint8_t* FieldStart(RaceSetupRecord& record, SetupField field) {
  return record.bytes.data() + LayoutOf(field).offset;
}

void AssignFixedWidth(RaceSetupRecord& record, SetupField field, std::string_view text) {
  const auto width = static_cast<std::size_t>(LayoutOf(field).width);
  const std::size_t copied = text.size() < width ? text.size() : width;
  std::uint8_t* start = FieldStart(record, field);
  if (copied != 0) std::memcpy(start, text.data(), copied);
  std::memset(start + copied, ' ', width - copied);
}

std::uint8_t UpperCased(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// The nine names lie side by side; they are upper-cased together once filled,
// their padding blanks staying blanks.
constexpr std::size_t kNamesOffset = LayoutOf(NameField(1)).offset;
constexpr std::size_t kNamesEnd = LayoutOf(NameField(kNameCount)).offset + kNameWidth;
static_assert(kNamesEnd - kNamesOffset == kNameCount * kNameWidth);

// Only a-z: the PC character set's accented letters are stored as they came.
void UpperCaseNames(RaceSetupRecord& record) {
  const auto names = std::span(record.bytes).subspan<kNamesOffset, kNamesEnd - kNamesOffset>();
  std::transform(names.begin(), names.end(), names.begin(), UpperCased);
}

}  // namespace

void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      RaceSetupRecord& record) {
  for (const TextColumns& code : kCodeColumns) {
    AssignFixedWidth(record, code.field, code.columns.In(setup_line));
  }

  const bool alternate = kCodeSwitchColumns.In(setup_line) == "1";
  const char config_code =
      static_cast<char>(alternate ? config.AlternateCode() : config.DefaultCode());
  AssignFixedWidth(record, SetupField::kConfigCode, std::string_view(&config_code, 1));

  {
    ErrorScope columns([setup_line] { return ColumnsWhere(kRaceNumberColumns, setup_line); });
    const double race_number = NumericValue(kRaceNumberColumns.In(setup_line));
    StoreInt16(record, SetupField::kRaceNumber, RoundToInt16(race_number));
  }

  for (int k = 1; k <= kNameCount; ++k) {
    AssignFixedWidth(record, NameField(k), SetupNameColumns(k).In(setup_line));
  }
  UpperCaseNames(record);

  AssignFixedWidth(record, SetupField::kNameMarks, std::string_view());
  StoreInt16(record, SetupField::kZeroWord, 0);
  StoreInt16(record, SetupField::kSetupStamp, config.SetupStamp());
}

}  // namespace setupcnv
