#pragma once
// The conversion run's stages, from the configuration to the last record, over
// whatever file table it is given: the screen run gives it one that makes its
// changes, setupchk one that holds them back. What happens is reported to the
// observer; an error ends the run and is raised to the caller.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "engine/run_observer.h"
#include "files/numbered_files.h"
#include "record/setup_record.h"

namespace setupcnv {

// The file a run converts when the name typed at its prompt is empty.
inline constexpr std::string_view kDefaultSetupFile = "SETUP.TXT";

struct RunInputs {
  // A configuration record that stands in for fwconfig.sys, which is then not
  // opened; `config_path` names it in the errors.
  std::optional<ConfigRecord> config;
  std::string config_path;
  // The setup file's lines read from this descriptor instead of the file the
  // typed name opens.
  std::optional<int> setup_descriptor;
};

class RunEngine {
 public:
  RunEngine(FileTable& files, RunObserver& observer, RunInputs inputs = {})
      : files_(files), observer_(observer), inputs_(std::move(inputs)) {}

  // Every stage in order; the files are closed at the end. The hand-off that
  // follows is the caller's.
  void Run();

  // The setup file's name as the run took it (the default for an empty one);
  // empty before the prompt.
  const std::string& setup_file_name() const { return setup_file_name_; }

 private:
  void ReadConfiguration();
  void OpenSetupFile();
  void ConvertSetupFile();
  using RecordBytes = std::span<std::uint8_t, kRaceSetupRecordLength>;
  // Reads, shows and converts one line into `record`; `read` once the reading is done.
  void ConvertLine(TextReader& setup_text, std::int64_t line_number, bool& read,
                   RecordBytes record);

  FileTable& files_;
  RunObserver& observer_;
  const RunInputs inputs_;
  ConfigRecord config_;
  std::string data_dir_;
  std::int32_t setup_count_ = 0;
  std::string setup_file_name_;
  std::string_view setup_line_;  // in the setup file's buffer: valid until its next read
  RaceSetupRecord record_;       // where a record is built that has no place in the batch
};

// The hand-off's checks of the main program, made before a run would start
// it: raises what the hand-off would raise.
void CheckMainProgram();

}  // namespace setupcnv
