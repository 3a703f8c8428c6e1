#pragma once
// ReadConfig: the configuration stage of the run. Reads ConfigRecord from
// fwconfig.sys in the current directory, derives DataDir and opens the data
// file set in it.

#include <string>
#include <string_view>

#include "config/config_record.h"
#include "files/numbered_files.h"

namespace setupcnv {

// fwconfig.sys as the configuration stage found it.
struct ConfigFileFacts {
  std::string host_path;  // where it is, or where it was created
  bool created = false;   // missing: created empty, its record read as zero bytes
  std::int64_t length = 0;
};

// Reads ConfigRecord from fwconfig.sys in the current directory, creating it
// empty when it is missing; file 8 is closed again on return.
ConfigFileFacts ReadConfigRecord(FileTable& files, ConfigRecord& config);

// Derives DataDir and opens the data file set in it: files 1, 2 and 3 stay
// open. An error names `config_path` and the fields DataDir came from.
void OpenDataFiles(FileTable& files, const ConfigRecord& config, std::string_view config_path,
                   std::string& data_dir);

// Both of the above.
// On return files 1, 2 and 3 are open (they stay open for the rest of the run)
// and file 8 is closed again. Any failure raises the file layer's run-time error.
void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir);

}  // namespace setupcnv
