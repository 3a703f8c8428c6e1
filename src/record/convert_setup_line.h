#pragma once
// ConvertSetupLine: one fixed-column setup line to one RaceSetupRecord.

#include <string_view>

#include "config/config_record.h"
#include "record/setup_record.h"

namespace setupcnv {

// Rewrites every field of `record` but ZeroFill1 and ZeroFill2, which stay as
// the buffer started (zero), so the one buffer can serve the whole run. Raises
// error::kTypeMismatch when the race-number columns carry a type suffix that does
// not suit their number.
void ConvertSetupLine(std::string_view setup_line, const ConfigRecord& config,
                      RaceSetupRecord& record);

}  // namespace setupcnv
