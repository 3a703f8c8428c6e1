#pragma once
// The check itself: the setup file read by the run's own line rules and every
// line converted by the run's own code, into a record that goes nowhere.

#include <cstdint>
#include <functional>
#include <string>

#include "config/config_record.h"

namespace setupcnv {

struct CheckSummary {
  std::int64_t lines_read = 0;
  std::int64_t records = 0;  // what a run would append before it stops
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
  std::int64_t stop_line = 0;  // where a run stops with an error; 0 when it does not
  int stop_error = 0;
};

// `name` begins every line reported, as the user named the file; `bytes` are
// the file's, all of them. Each error and warning goes to `report` as one line
// without its line end, in the order of the file.
CheckSummary CheckSetupFile(const std::string& name, const std::string& bytes,
                            const ConfigRecord& config,
                            const std::function<void(const std::string&)>& report);

}  // namespace setupcnv
