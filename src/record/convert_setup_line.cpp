#include "record/convert_setup_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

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

using RecordBytes = std::span<std::uint8_t, kRaceSetupRecordLength>;

std::uint8_t* FieldStart(RecordBytes record, SetupField field) {
  return record.data() + LayoutOf(field).offset;
}

void PutInt16(RecordBytes record, SetupField field, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  FieldStart(record, field)[0] = static_cast<std::uint8_t>(bits & 0xFF);
  FieldStart(record, field)[1] = static_cast<std::uint8_t>(bits >> 8);
}

void PutZeros(RecordBytes record, SetupField field) {
  std::memset(FieldStart(record, field), 0, static_cast<std::size_t>(LayoutOf(field).width));
}

// The columns of a line that holds them all, at the field's start: a copy of a
// length known here is a few moves rather than a call.
template <const SetupColumns& Columns, SetupField Field>
void PutColumns(RecordBytes record, std::string_view whole_line) {
  static_assert(Columns.length <= static_cast<std::size_t>(LayoutOf(Field).width));
  std::memcpy(FieldStart(record, Field), whole_line.data() + Columns.column - 1, Columns.length);
}

// Sixteen bytes side by side, as the vector unit takes them (SSE2 on x86-64,
// NEON on arm64); a comparison gives all ones in each byte where it holds.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// a-z to A-Z, all sixteen at once; only a-z: the PC character set's accented
// letters are stored as they came.
Bytes16 UpperCased(Bytes16 bytes) {
  const auto lower = static_cast<Bytes16>(bytes - 'a') < 26;  // the rest wraps past 25
  return bytes ^ (reinterpret_cast<Bytes16>(lower) & 0x20);
}

std::uint8_t UpperCased(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 32) : byte;
}

// Name k's columns, upper-cased on their way into its field. They are upper-cased
// in the registers, not in the record: reading back bytes just stored in
// other widths would stall the processor.
template <int K>
void PutName(RecordBytes record, std::string_view whole_line) {
  static_assert(kSetupNameLength == sizeof(Bytes16) + 1);
  static_assert(kSetupNameLength <= static_cast<std::size_t>(LayoutOf(SetupField::kName1).width));
  const char* columns = whole_line.data() + SetupNameColumns(K).column - 1;
  std::uint8_t* field = FieldStart(record, NameField(K));
  Bytes16 block;
  std::memcpy(&block, columns, sizeof block);
  block = UpperCased(block);
  std::memcpy(field, &block, sizeof block);
  field[sizeof block] = UpperCased(columns[sizeof block]);
}

// Each name's place is known here, so none is looked up in the layout at run time.
template <int... K>
void PutNames(RecordBytes record, std::string_view whole_line,
              std::integer_sequence<int, K...> /*names*/) {
  (PutName<K + 1>(record, whole_line), ...);
}

}  // namespace

void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      std::span<std::uint8_t, kRaceSetupRecordLength> record) {
  // A line that ends early leaves blank what it lacks in every text field, as
  // if it went on in blanks; read so, every field is cut from whole columns.
  std::array<char, kSetupLineLength> padded;
  std::string_view line = setup_line;
  if (line.size() < kSetupLineLength) {
    padded.fill(' ');
    std::copy(line.begin(), line.end(), padded.begin());
    line = {padded.data(), padded.size()};
  }

  std::memset(record.data(), ' ', kTextFieldsEnd);
  PutColumns<kRaceLabelColumns, SetupField::kRaceLabel>(record, line);
  PutColumns<kLineCode1Columns, SetupField::kLineCode1>(record, line);
  PutColumns<kLineCode2Columns, SetupField::kLineCode2>(record, line);

  const bool alternate = line[kCodeSwitchColumns.column - 1] == '1';
  static_assert(kCodeSwitchColumns.length == 1);
  *FieldStart(record, SetupField::kConfigCode) =
      alternate ? config.AlternateCode() : config.DefaultCode();

  {
    // Read from the line as it came, whose columns an error quotes.
    ErrorScope columns([setup_line] { return ColumnsWhere(kRaceNumberColumns, setup_line); });
    const double race_number = NumericValue(kRaceNumberColumns.In(setup_line));
    PutInt16(record, SetupField::kRaceNumber, RoundToInt16(race_number));
  }

  PutNames(record, line, std::make_integer_sequence<int, kNameCount>());

  PutZeros(record, SetupField::kZeroFill1);
  PutInt16(record, SetupField::kZeroWord, 0);
  PutInt16(record, SetupField::kSetupStamp, config.SetupStamp());
  PutZeros(record, SetupField::kZeroFill2);
}

}  // namespace setupcnv
