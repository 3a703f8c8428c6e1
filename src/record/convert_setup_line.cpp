#include "record/convert_setup_line.h"

#include <cstdint>
#include <cstring>

#include "errors/error_scope.h"
#include "record/numeric_value.h"
#include "record/setup_line.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

// The text fields lie side by side at the record's start, up to the zero
// bytes. They are laid blank together, and each then gets its columns of the
// line at its start: every field is at least as wide as the columns it is cut
// from, so nothing is ever cut.
constexpr std::size_t kTextFieldsEnd = LayoutOf(SetupField::kZeroFill1).offset;
static_assert(LayoutOf(SetupField::kNameMarks).offset + LayoutOf(SetupField::kNameMarks).width ==
              kTextFieldsEnd);

std::uint8_t* FieldStart(RaceSetupRecord& record, SetupField field) {
  return record.bytes.data() + LayoutOf(field).offset;
}

// A slice of a whole line (the usual case) holds all `Length` columns, and a
// copy of a length known here is a few moves rather than a call.
template <std::size_t Length>
void PutSlice(RaceSetupRecord& record, SetupField field, std::string_view slice) {
  static_assert(Length > 0);
  std::uint8_t* start = FieldStart(record, field);
  if (slice.size() == Length)
    std::memcpy(start, slice.data(), Length);
  else if (!slice.empty())
    std::memcpy(start, slice.data(), slice.size());
}

template <const SetupColumns& Columns, SetupField Field>
void PutColumns(RaceSetupRecord& record, std::string_view line) {
  static_assert(Columns.length <= static_cast<std::size_t>(LayoutOf(Field).width));
  PutSlice<Columns.length>(record, Field, Columns.In(line));
}

// a-z in each byte of `word` to A-Z, eight at a time: within each byte's low
// seven bits (which no sum below carries out of), a byte at or above 'a' and
// not above 'z' whose own high bit is clear gets 0x20 taken off.
std::uint64_t UpperCasedWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = kOnes * 0x80;
  const std::uint64_t low_bits = word & ~kHighBits;
  const std::uint64_t from_a = low_bits + kOnes * (0x80 - 'a');
  const std::uint64_t past_z = low_bits + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = from_a & ~past_z & ~word & kHighBits;
  return word ^ (lower >> 2);
}

std::uint8_t UpperCased(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// The nine names lie side by side; they are upper-cased together once filled,
// their padding blanks staying blanks.
constexpr auto kNameWidth = static_cast<std::size_t>(LayoutOf(SetupField::kName1).width);
constexpr std::size_t kNamesOffset = LayoutOf(NameField(1)).offset;
constexpr std::size_t kNamesEnd = LayoutOf(NameField(kNameCount)).offset + kNameWidth;
static_assert(kNamesEnd - kNamesOffset == kNameCount * kNameWidth);
static_assert(kSetupNameLength <= kNameWidth);

// Only a-z: the PC character set's accented letters are stored as they came.
void UpperCaseNames(RaceSetupRecord& record) {
  std::uint8_t* names = record.bytes.data() + kNamesOffset;
  constexpr std::size_t kLength = kNamesEnd - kNamesOffset;
  std::size_t at = 0;
  for (std::uint64_t word; at + 8 <= kLength; at += 8) {
    std::memcpy(&word, names + at, 8);
    word = UpperCasedWord(word);
    std::memcpy(names + at, &word, 8);
  }
  for (; at < kLength; ++at) names[at] = UpperCased(names[at]);
}

}  // namespace

void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      RaceSetupRecord& record) {
  std::memset(record.bytes.data(), ' ', kTextFieldsEnd);
  PutColumns<kRaceLabelColumns, SetupField::kRaceLabel>(record, setup_line);
  PutColumns<kLineCode1Columns, SetupField::kLineCode1>(record, setup_line);
  PutColumns<kLineCode2Columns, SetupField::kLineCode2>(record, setup_line);

  const bool alternate = kCodeSwitchColumns.In(setup_line) == "1";
  *FieldStart(record, SetupField::kConfigCode) =
      alternate ? config.AlternateCode() : config.DefaultCode();

  {
    ErrorScope columns([setup_line] { return ColumnsWhere(kRaceNumberColumns, setup_line); });
    const double race_number = NumericValue(kRaceNumberColumns.In(setup_line));
    StoreInt16(record, SetupField::kRaceNumber, RoundToInt16(race_number));
  }

  for (int k = 1; k <= kNameCount; ++k)
    PutSlice<kSetupNameLength>(record, NameField(k), SetupNameColumns(k).In(setup_line));
  UpperCaseNames(record);

  StoreInt16(record, SetupField::kZeroWord, 0);
  StoreInt16(record, SetupField::kSetupStamp, config.SetupStamp());
}

}  // namespace setupcnv
