#pragma once
// The check of the setup file's lines: read by the run's own text reader, in
// its blocks, and every line converted by the run's own code into a record
// that goes nowhere. Memory stays flat however long the input is.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "errors/run_error.h"
#include "files/text_reader.h"

namespace setupcnv {

// What the data files let a run append (config_stage.h).
struct AppendLimits {
  std::optional<RunError> refusal;  // raised by the first record's write
  std::int64_t room = INT64_MAX;    // records before the record number runs out
};

struct LineSummary {
  std::int64_t lines_read = 0;
  std::int64_t records = 0;  // what a run would append before it stops
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
  std::int64_t stop_line = 0;    // where a run stops with an error; 0 when it does not
  std::optional<RunError> stop;  // the error it stops with
};

struct SetupInput {
  std::unique_ptr<ByteSource> source;
  std::optional<std::int64_t> size;  // a regular file's length
};

// `name` begins every line reported, as the user typed it. Each error and
// warning goes to `report` as one line without its line end, in the order of
// the file, but a warning about the whole file's line ends goes first of all;
// `before_lines` runs after it and before anything else is reported.
LineSummary CheckSetupLines(const std::string& name, SetupInput input, const ConfigRecord& config,
                            const AppendLimits& limits,
                            const std::function<void(const std::string&)>& report,
                            const std::function<void()>& before_lines);

}  // namespace setupcnv
