/*
 * Reads the configuration record, then uses it to build the data directory and open the data files
 * there. The order matters, since the directory comes from the record's fields.
 */
#include "config/read_config.h"

#include "config/data_dir.h"
#include "config/data_files.h"
#include "errors/error_scope.h"

namespace setupcnv {
namespace {

void ReadConfigRecord(FileTable& files, ConfigRecord& config) {
  // A missing fwconfig.sys is created here and left behind, empty; its record
  // then reads as zero bytes.
  files.OpenFile(kConfigFileName, file_number::kConfig, kConfigRecordLength,
                 FileMode::kRecordAccess);
  files.ReadRecord(file_number::kConfig, 1, config.bytes.data(), kConfigRecordLength);
  files.CloseFiles({file_number::kConfig});
}

void OpenDataFiles(FileTable& files, const std::string& data_dir) {
  std::string name;
  for (const DataFile& file : kDataFileSet) {
    name.assign(data_dir).append(file.name);
    files.OpenFile(name, file.number, file.record_length, FileMode::kRecordAccess);
  }
}

}  // namespace

void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir) {
  ReadConfigRecord(files, config);
  {
    // Looked up after the read, which may have just created the file, and declared before the
    // scope because the lambda holds a reference to it.
    const std::string config_path = ConfigHostPath();
    ErrorScope origin([&] { return DataDirOrigin(config, config_path); });
    BuildDataDir(config, data_dir);
    OpenDataFiles(files, data_dir);
  }
}

}  // namespace setupcnv
