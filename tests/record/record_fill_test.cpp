#include "record/record_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "record/setup_line.h"
#include "record/setup_record.h"

namespace setupcnv {
namespace {

// Each width is what the conversion does on some processor, while the
// conversion's own tests run only the widest that this one has: the widths
// must build the same bytes from the same line, whatever the record's memory
// held before.
TEST(FillRecord, EveryWidthBuildsTheSameBytes) {
#if defined(__x86_64__)
  if (!record_fill::HasFillRecordBy32()) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 4000; ++round) {
    std::string line(kSetupLineLength, ' ');
    for (char& c : line) c = static_cast<char>(byte(random));
    if (round % 2 == 0) line[kCodeSwitchColumns.column - 1] = '1';
    ConfigRecord config;
    for (const int at : {48, 49, 88, 89})
      config.bytes[at] = static_cast<std::uint8_t>(byte(random));
    const auto race_number = static_cast<std::int16_t>(byte(random) << 8 | byte(random));

    std::array<std::uint8_t, kRaceSetupRecordLength> by16;
    std::array<std::uint8_t, kRaceSetupRecordLength> by32;
    by16.fill(0x00);
    by32.fill(0xFF);
    record_fill::FillRecordBy16(line.data(), race_number, config, by16.data());
    record_fill::FillRecordBy32(line.data(), race_number, config, by32.data());
    ASSERT_EQ(by16, by32) << "round " << round;
  }
#else
  GTEST_SKIP() << "one width only here";
#endif
}

}  // namespace
}  // namespace setupcnv
