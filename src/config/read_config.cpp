#include "config/read_config.h"

#include <cmath>

#include "config/data_dir.h"
#include "config/data_files.h"

namespace setupcnv {
namespace {

void ReadConfigRecord(FileTable& files, ConfigRecord& config) {
  // A missing fwconfig.sys is created here and left behind, empty; its record
  // then reads as zero bytes.
  files.OpenFile("fwconfig.sys", file_number::kConfig, kConfigRecordLength,
                 file_mode::kRecordAccess);
  files.ReadRecord(file_number::kConfig, 1, config.bytes.data(), kConfigRecordLength);
  files.CloseFiles({file_number::kConfig});
}

void OpenDataFiles(FileTable& files, const std::string& data_dir) {
  std::string name;
  for (const DataFile& file : kDataFileSet) {
    name.assign(data_dir).append(file.name);
    files.OpenFile(name, file.number, file.record_length, file_mode::kRecordAccess);
  }
}

// Whole records only: an incomplete tail is written over by the first new record.
std::int32_t CountSetupRecords(FileTable& files) {
  const double length = static_cast<double>(files.FileLength(file_number::kRaceSetup));
  return static_cast<std::int32_t>(std::floor(length / double{kRaceSetupRecordLength}));
}

}  // namespace

void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir,
                std::int32_t& setup_count) {
  ReadConfigRecord(files, config);
  BuildDataDir(config, data_dir);
  OpenDataFiles(files, data_dir);
  setup_count = CountSetupRecords(files);
}

}  // namespace setupcnv
