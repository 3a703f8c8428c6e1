#pragma once
// The record's every byte from a line that holds every column the conversion
// reads and a race number read from it already: the conversion's share that
// the vector unit does. It is built 16 bytes at a time, or 32 where the
// processor has AVX2; both are offered so that tests check each on any
// machine that has it.

#include <cstdint>

#include "config/config_record.h"

namespace setupcnv::record_fill {

// `line` holds at least kSetupLineLength characters and `record`
// kRaceSetupRecordLength bytes.
void FillRecordBy16(const char* line, std::int16_t race_number, const ConfigRecord& config,
                    std::uint8_t* record);

#if defined(__x86_64__)
bool HasFillRecordBy32();
// Only where HasFillRecordBy32().
void FillRecordBy32(const char* line, std::int16_t race_number, const ConfigRecord& config,
                    std::uint8_t* record);
#endif

}  // namespace setupcnv::record_fill
