#pragma once
// What a conversion run tells the one who drives it, stage by stage, and the
// one thing it asks: the name typed at the prompt. The screen run draws these
// moments; setupchk prints what they foretell.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/read_config.h"
#include "errors/run_error.h"

namespace setupcnv {

// racesetu.fil as the data files stage opened it.
struct RaceSetupFacts {
  std::string host_path;
  std::int64_t length = 0;  // in bytes; whole records and perhaps an incomplete tail
  std::int32_t setup_count = 0;
};

// What a setup line was doing when it raised.
enum class LineStep { kRead, kConvert, kAppend };

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  virtual void Starting() {}
  virtual void ConfigRead(const ConfigFileFacts& /*facts*/) {}
  virtual void DataFilesOpened(const RaceSetupFacts& /*race_setup*/) {}
  // The name as typed at the prompt; empty takes the default setup file.
  virtual std::string AskSetupFileName() = 0;
  // `regular_size`: the file's length when it is a regular file.
  virtual void SetupFileOpened(std::string_view /*name*/,
                               std::optional<std::int64_t> /*regular_size*/) {}
  // Before the line is converted.
  virtual void LineRead(std::int64_t /*line_number*/, std::string_view /*line*/) {}
  // After a line that was read, whether or not it converted.
  virtual void LineDone(std::int64_t /*line_number*/, std::string_view /*line*/,
                        bool /*converted*/) {}
  virtual void RecordAppended(std::int64_t /*line_number*/) {}
  virtual void Finished() {}

  // Whether the lines are read on past the one that stops the run, as
  // `make -k` goes on, for what each of them would raise; nothing is appended
  // past it, and the run still ends with the first error.
  virtual bool KeepsGoing() const { return false; }
  // Only for an observer that keeps going: `stops_run` for the first error;
  // `line` is the line, or as much of it as was read.
  struct LineFailure {
    std::int64_t line_number;
    LineStep step;
    std::string_view line;
    bool stops_run;
  };
  virtual void LineFailed(const LineFailure& /*failure*/, const RunError& /*error*/) {}
};

}  // namespace setupcnv
