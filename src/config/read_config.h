#pragma once
// ReadConfig: the configuration stage of the run. Reads ConfigRecord from
// fwconfig.sys in the current directory, derives DataDir and opens the data
// file set in it.

#include <string>

#include "config/config_record.h"
#include "files/numbered_files.h"

namespace setupcnv {

// On return files 1, 2 and 3 are open (they stay open for the rest of the run)
// and file 8 is closed again. Any failure raises the file layer's run-time error.
void ReadConfig(FileTable& files, ConfigRecord& config, std::string& data_dir);

}  // namespace setupcnv
