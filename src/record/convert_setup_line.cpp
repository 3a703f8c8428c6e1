#include "record/convert_setup_line.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "errors/error_scope.h"
#include "record/numeric_value.h"
#include "record/record_fill.h"
#include "record/setup_line.h"
#include "record/setup_where.h"

namespace setupcnv {

// The widest the processor has, picked once when the program is loaded. The
// pick is made where it is called from, so the callers live here.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void FillRecordAtWidest(const char* line, std::int16_t race_number,
                                                        const ConfigRecord& config,
                                                        std::uint8_t* record) {
  record_fill::FillRecordBy32(line, race_number, config, record);
}

__attribute__((target("default"))) void FillRecordAtWidest(const char* line,
                                                           std::int16_t race_number,
                                                           const ConfigRecord& config,
                                                           std::uint8_t* record) {
  record_fill::FillRecordBy16(line, race_number, config, record);
}
#else
void FillRecordAtWidest(const char* line, std::int16_t race_number, const ConfigRecord& config,
                        std::uint8_t* record) {
  record_fill::FillRecordBy16(line, race_number, config, record);
}
#endif

namespace {

// Read from the line as it came, whose columns an error quotes.
[[gnu::noinline]] std::int16_t ReadRaceNumber(std::string_view setup_line) {
  ErrorScope columns([setup_line] { return ColumnsWhere(kRaceNumberColumns, setup_line); });
  return RoundToInt16(NumericValue(kRaceNumberColumns.In(setup_line)));
}

// A line that ends early is read as if it went on in blanks, all but its race
// number, which is read from the columns it has.
[[gnu::noinline]] void ConvertShortLine(std::string_view setup_line, const ConfigRecord& config,
                                        std::uint8_t* record) {
  std::array<char, kSetupLineLength> padded;
  padded.fill(' ');
  std::copy(setup_line.begin(), setup_line.end(), padded.begin());
  // A line that stops before the race number has none: 0, as blanks read.
  const std::int16_t race_number =
      setup_line.size() < kRaceNumberColumns.column ? std::int16_t{0} : ReadRaceNumber(setup_line);
  FillRecordAtWidest(padded.data(), race_number, config, record);
}

static_assert(kRaceNumberColumns.length == 2 &&
              kRaceNumberColumns.LastColumn() <= kSetupLineLength);

}  // namespace

void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      std::span<std::uint8_t, kRaceSetupRecordLength> record) {
  if (setup_line.size() < kSetupLineLength) [[unlikely]] {
    ConvertShortLine(setup_line, config, record.data());
    return;
  }
  const char* race_columns = setup_line.data() + kRaceNumberColumns.column - 1;
  const int plain = PlainTwoCharacterValue(race_columns[0], race_columns[1]);
  const std::int16_t race_number =
      plain >= 0 ? static_cast<std::int16_t>(plain) : ReadRaceNumber(setup_line);
  FillRecordAtWidest(setup_line.data(), race_number, config, record.data());
}

}  // namespace setupcnv
