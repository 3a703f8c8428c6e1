#pragma once
// The append that follows each conversion: the record goes to the number after
// the last one written, so the run's records follow those already in the file.

#include <cstdint>

#include "files/numbered_files.h"
#include "record/setup_record.h"

namespace setupcnv {

// `setup_count` is advanced before the write, so a failed write leaves it one
// ahead; the run ends on that error anyway.
void AppendSetupRecord(FileTable& files, std::int32_t& setup_count, const RaceSetupRecord& record);

}  // namespace setupcnv
