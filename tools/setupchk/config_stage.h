#pragma once
// What a run does with the configuration before it asks for the setup file:
// it builds the data directory and opens the data files in it, creating those
// that are missing. Here each open is foreseen without creating anything.

#include <cstdint>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "errors/run_error.h"

namespace setupcnv {

struct DataFilesStage {
  std::optional<RunError> error;  // a run would stop here, before the prompt
  // racesetu.fil can be opened but not written: the first record's write raises this.
  std::optional<RunError> append_error;
  // How many records a run may append before the record number runs out.
  std::int64_t room = 0;
};

// `config_file` is the host file that stands in for fwconfig.sys, if any: the
// errors name it, or fwconfig.sys's host path, as the run names its origin.
DataFilesStage CheckDataFiles(const ConfigRecord& config,
                              const std::optional<std::string>& config_file);

}  // namespace setupcnv
