/*
 * Fills a race set-up record in place from one setup line and the configuration. Text goes from a
 * column slice into a space-padded field; the race number goes through NumericValue and
 * RoundToInt16 to a stored integer. Constants and configuration values supply further fields, and
 * no state is kept here between lines.
 */
#include "run/convert_setup_line.h"

#include <cstring>

#include "run/column_slice.h"
#include "run/numeric_value.h"

namespace setupcnv {
namespace {

struct LineColumns {
  SetupField field;
  std::size_t column;
  std::size_t length;
};

constexpr LineColumns kCodeColumns[] = {
    {SetupField::kRaceLabel, 221, 8},
    {SetupField::kLineCode1, 217, 1},
    {SetupField::kLineCode2, 218, 2},
};
constexpr std::size_t kCodeSwitchColumn = 220;
constexpr std::size_t kRaceNumberColumn = 229;
constexpr std::size_t kRaceNumberLength = 2;
// Name k takes columns 17k-16 to 17k: the names are adjacent and cut at fixed
// columns, so a long name runs on into the next one.
constexpr std::size_t kNameLength = 17;

std::uint8_t* FieldStart(RaceSetupRecord& record, SetupField field) {
  return record.bytes.data() + LayoutOf(field).offset;
}

// Text longer than the field is cut and shorter text is padded: 2 characters in a field of 8 leave
// 6 spaces, so no earlier bytes remain. The returned count excludes the padding.
std::size_t AssignFixedWidth(RaceSetupRecord& record, SetupField field, std::string_view text) {
  const auto width = static_cast<std::size_t>(LayoutOf(field).width);
  const std::size_t copied = text.size() < width ? text.size() : width;
  std::uint8_t* start = FieldStart(record, field);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (copied != 0) std::memcpy(start, text.data(), copied);
  std::memset(start + copied, ' ', width - copied);
  return copied;
}

// Only a-z: the PC character set's accented letters are stored as they came.
void UpperCaseStart(RaceSetupRecord& record, SetupField field, std::size_t length) {
  std::uint8_t* start = FieldStart(record, field);
  for (std::size_t i = 0; i < length; ++i) {
    if (start[i] >= 'a' && start[i] <= 'z') start[i] = static_cast<std::uint8_t>(start[i] - 32);
  }
}

}  // namespace

void ConvertSetupLine(std::string_view setupLine, const ConfigRecord& config,
                      RaceSetupRecord& record) {
  for (const LineColumns& code : kCodeColumns) {
    AssignFixedWidth(record, code.field, ColumnSlice(setupLine, code.column, code.length));
  }

  // Anything but 1 in this column, a blank included, selects the default code.
  const bool alternate = ColumnSlice(setupLine, kCodeSwitchColumn, 1) == "1";
  const char configCode =
      static_cast<char>(alternate ? config.AlternateCode() : config.DefaultCode());
  AssignFixedWidth(record, SetupField::kConfigCode, std::string_view(&configCode, 1));

  const double raceNumber =
      NumericValue(ColumnSlice(setupLine, kRaceNumberColumn, kRaceNumberLength));
  StoreInt16(record, SetupField::kRaceNumber, RoundToInt16(raceNumber));

  for (int k = 1; k <= kNameCount; ++k) {
    const SetupField name = NameField(k);
    // Name 1 starts at column 1 and name 2 at 18.
    const std::size_t column = kNameLength * static_cast<std::size_t>(k) - 16;
    // The inner call stores the name first; its count then limits the upper-casing to the copied
    // bytes.
    UpperCaseStart(record, name,
                   AssignFixedWidth(record, name, ColumnSlice(setupLine, column, kNameLength)));
  }

  AssignFixedWidth(record, SetupField::kNameMarks, std::string_view());
  StoreInt16(record, SetupField::kZeroWord, 0);
  StoreInt16(record, SetupField::kSetupStamp, config.SetupStamp());
}

}  // namespace setupcnv
