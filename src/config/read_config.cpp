#include "config/read_config.h"

#include <cstdint>
#include <limits>

#include "config/data_dir.h"
#include "config/data_files.h"
#include "errors/error_scope.h"
#include "errors/run_error.h"

namespace setupcnv {
ConfigFileFacts ReadConfigRecord(FileTable& files, ConfigRecord& config) {
  // A missing fwconfig.sys is created here and left behind, empty; its record
  // then reads as zero bytes.
  files.OpenFile(kConfigFileName, file_number::kConfig, kConfigRecordLength,
                 FileMode::kRecordAccess);
  ConfigFileFacts facts;
  facts.created = files.WasCreated(file_number::kConfig);
  facts.length = files.FileLength(file_number::kConfig);
  files.ReadRecord(file_number::kConfig, 1, config.bytes.data(), kConfigRecordLength);
  files.CloseFiles({file_number::kConfig});
  facts.host_path = ConfigHostPath();
  return facts;
}

void OpenDataFiles(FileTable& files, const ConfigRecord& config, std::string_view config_path,
                   std::string& data_dir) {
  ErrorScope origin([&] { return DataDirOrigin(config, config_path); });
  BuildDataDir(config, data_dir);
  std::string name;
  for (const DataFile& file : kDataFileSet) {
    name.assign(data_dir).append(file.name);
    files.OpenFile(name, file.number, file.record_length, FileMode::kRecordAccess);
  }
}

// Whole records only: an incomplete tail is written over by the first new
// record. The length is taken in full, so a file past 2 or 4 GiB is counted
// right; only a count that no record number could reach is refused.
std::int32_t CountSetupRecords(FileTable& files) {
  const std::int64_t count = files.FileLength(file_number::kRaceSetup) / kRaceSetupRecordLength;
  if (count > std::numeric_limits<std::int32_t>::max()) RaiseError(error::kBadRecordNumber);
  return static_cast<std::int32_t>(count);
}

void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir,
                std::int32_t& setup_count) {
  const ConfigFileFacts facts = ReadConfigRecord(files, config);
  OpenDataFiles(files, config, facts.host_path, data_dir);
  setup_count = CountSetupRecords(files);
}

}  // namespace setupcnv
