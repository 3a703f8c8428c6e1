#include "record/convert_setup_line.h"

#include <cstdint>
#include <cstring>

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
constexpr std::size_t kNameLength = kSetupNameLength;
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

constexpr std::uint8_t UpperCased(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// The same on eight bytes at once. With bit 7 of every byte masked off, adding
// 0x1F sets it from 'a' (0x61) up and adding 0x05 from '{' (0x7B) up, without a
// carry into the next byte; bytes from 0x80 up are left out by ~word.
constexpr std::uint64_t UpperCased(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const std::uint64_t low = word & kLow7;
  const std::uint64_t at_least_a = low + 0x1F1F1F1F1F1F1F1F;
  const std::uint64_t past_z = low + 0x0505050505050505;
  const std::uint64_t lower = at_least_a & ~past_z & ~word & kHigh;
  return word ^ (lower >> 2);
}
static_assert(UpperCased(std::uint64_t{0x60617A7B41E1FA00}) == 0x60415A7B41E1FA00);

// Only a-z: the PC character set's accented letters are stored as they came.
// A full-width name, the usual case, goes as two words and a byte.
void AssignUpperCased(RaceSetupRecord& record, SetupField field, std::string_view text) {
  static_assert(kNameLength > 16 && kNameWidth >= kNameLength);
  std::uint8_t* out = FieldStart(record, field);
  std::size_t done = 0;
  if (text.size() == kNameLength) {
    for (; done < 16; done += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + done, 8);
      word = UpperCased(word);
      std::memcpy(out + done, &word, 8);
    }
  }
  for (; done < text.size(); ++done) out[done] = UpperCased(static_cast<std::uint8_t>(text[done]));
  std::memset(out + done, ' ', kNameWidth - done);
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
    AssignUpperCased(record, NameField(k), SetupNameColumns(k).In(setup_line));
  }

  AssignFixedWidth(record, SetupField::kNameMarks, std::string_view());
  StoreInt16(record, SetupField::kZeroWord, 0);
  StoreInt16(record, SetupField::kSetupStamp, config.SetupStamp());
}

}  // namespace setupcnv
