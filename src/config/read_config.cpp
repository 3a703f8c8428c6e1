#include "config/read_config.h"

#include "config/data_dir.h"
#include "config/data_files.h"
#include "errors/error_scope.h"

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

void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir) {
  const ConfigFileFacts facts = ReadConfigRecord(files, config);
  OpenDataFiles(files, config, facts.host_path, data_dir);
}

}  // namespace setupcnv
