// ConvertSetupLine against a plain re-reading of the layout: every field laid
// blank or zero from the table, then each text cut from its columns a byte at a
// time, the names upper-cased in a-z, the numbers stored byte by byte. The
// record is converted into memory full of one byte, between guard bytes, so a
// byte left unwritten or written outside shows. Where the processor has both
// widths of the record's building, they must agree too.
//
// Input: the default code, the alternate code, the stamp's two bytes, the byte
// the record's memory holds before, then the setup line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "errors/run_error.h"
#include "fuzz_check.h"
#include "record/convert_setup_line.h"
#include "record/numeric_value.h"
#include "record/record_fill.h"
#include "record/setup_line.h"
#include "record/setup_record.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using Record = std::array<std::uint8_t, kRaceSetupRecordLength>;

void PutText(Record& record, SetupField field, std::string_view text, bool upper_case) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (upper_case && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    record[LayoutOf(field).offset + i] = static_cast<std::uint8_t>(c);
  }
}

void PutNumber(Record& record, SetupField field, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record[LayoutOf(field).offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record[LayoutOf(field).offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

Record ReferenceRecord(std::string_view line, const ConfigRecord& config,
                       std::int16_t race_number) {
  Record record{};
  for (const RecordField& field : kRaceSetupLayout) {
    for (int i = 0; i < field.width; ++i)
      record[field.offset + i] = field.kind == FieldKind::kText ? ' ' : 0;
  }
  PutText(record, SetupField::kRaceLabel, kRaceLabelColumns.In(line), false);
  PutText(record, SetupField::kLineCode1, kLineCode1Columns.In(line), false);
  PutText(record, SetupField::kLineCode2, kLineCode2Columns.In(line), false);
  record[LayoutOf(SetupField::kConfigCode).offset] =
      kCodeSwitchColumns.In(line) == "1" ? config.AlternateCode() : config.DefaultCode();
  for (int k = 1; k <= kNameCount; ++k)
    PutText(record, NameField(k), SetupNameColumns(k).In(line), true);
  PutNumber(record, SetupField::kRaceNumber, race_number);
  PutNumber(record, SetupField::kSetupStamp, config.SetupStamp());
  return record;
}

void CheckWidthsAgree(std::string_view line, const ConfigRecord& config, std::int16_t race_number) {
#if defined(__x86_64__)
  if (line.size() < kSetupLineLength || !record_fill::HasFillRecordBy32()) return;
  Record by16;
  Record by32;
  by16.fill(0x00);
  by32.fill(0xFF);
  record_fill::FillRecordBy16(line.data(), race_number, config, by16.data());
  record_fill::FillRecordBy32(line.data(), race_number, config, by32.data());
  FUZZ_CHECK(by16 == by32, "the widths differ on a line of %zu", line.size());
#else
  (void)line, (void)config, (void)race_number;
#endif
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  constexpr std::size_t kPrefix = 5;
  if (size < kPrefix) return 0;
  ConfigRecord config;
  config.bytes[48] = data[0];
  config.bytes[49] = data[1];
  config.bytes[88] = data[2];
  config.bytes[89] = data[3];
  const std::uint8_t before = data[4];
  const std::string line(reinterpret_cast<const char*>(data) + kPrefix, size - kPrefix);

  std::int16_t race_number = 0;
  const int expected_error = testing::RaisedError(
      [&] { race_number = RoundToInt16(NumericValue(kRaceNumberColumns.In(line))); });

  std::array<std::uint8_t, kRaceSetupRecordLength + 2> area;  // a guard byte either side
  area.fill(before);
  const int error = testing::RaisedError([&] {
    ConvertSetupLine(
        line, config,
        std::span<std::uint8_t, kRaceSetupRecordLength>(area.data() + 1, kRaceSetupRecordLength));
  });
  FUZZ_CHECK(error == expected_error, "error %d, expected %d", error, expected_error);
  FUZZ_CHECK(area.front() == before && area.back() == before, "a byte beside the record written");
  if (error != 0) return 0;

  const Record expected = ReferenceRecord(line, config, race_number);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    FUZZ_CHECK(area[i + 1] == expected[i], "byte %zu is %d, expected %d (a line of %zu)", i,
               area[i + 1], expected[i], line.size());
  }
  CheckWidthsAgree(line, config, race_number);
  return 0;
}
