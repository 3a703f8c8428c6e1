#pragma once
// ConvertSetupLine: one fixed-column setup line to one RaceSetupRecord.

#include <cstdint>
#include <span>
#include <string_view>

#include "config/config_record.h"
#include "record/setup_record.h"

namespace setupcnv {

// Writes every one of the record's bytes, so it may be built wherever it is
// going, in memory that holds anything. Raises error::kTypeMismatch when the
// race-number columns carry a type suffix that does not suit their number,
// and the bytes are then left unspecified.
void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      std::span<std::uint8_t, kRaceSetupRecordLength> record);

inline void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                             RaceSetupRecord& record) {
  ConvertSetupLine(setup_line, config, std::span(record.bytes));
}

}  // namespace setupcnv
