#include "config_stage.h"

#include <limits>
#include <string>

#include "config/data_dir.h"
#include "config/data_files.h"
#include "errors/error_scope.h"
#include "files/access_refusal.h"
#include "files/host_errors.h"
#include "record_probe.h"

namespace setupcnv {
namespace {

constexpr std::int64_t kLastRecordNumber = std::numeric_limits<std::int32_t>::max();

// The error a run's record write raises on a file it could open for reading only.
RunError WriteRefused(const RecordFileProbe& probe) {
  try {
    RaiseError(probe.write_refusal,
               RefusalContext(probe.host_path, Refused::kWrite, 0, "open for reading only"));
  } catch (const RunError& error) {
    return error;
  }
}

}  // namespace

DataFilesStage CheckDataFiles(const ConfigRecord& config,
                              const std::optional<std::string>& config_file) {
  DataFilesStage stage;
  try {
    const std::string config_path = config_file ? *config_file : ConfigHostPath();
    RecordFileProbe race_setup;
    {
      // Named as the run names it: fwconfig.sys and the fields the directory came from.
      ErrorScope origin([&] { return DataDirOrigin(config, config_path); });
      std::string data_dir;
      BuildDataDir(config, data_dir);
      for (const DataFile& file : kDataFileSet) {
        RecordFileProbe probe = ProbeRecordFile(data_dir + std::string(file.name));
        if (file.number == file_number::kRaceSetup) race_setup = std::move(probe);
      }
    }
    const std::int64_t count = race_setup.length / kRaceSetupRecordLength;
    if (count > kLastRecordNumber) RaiseError(error::kBadRecordNumber);
    stage.room = kLastRecordNumber - count;
    if (!race_setup.writable) stage.append_error = WriteRefused(race_setup);
  } catch (const RunError& error) {
    stage.error = error;
  }
  return stage;
}

}  // namespace setupcnv
