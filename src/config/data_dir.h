#pragma once
// DataDir: the prefix put before the name of every data file. It is the
// configured root (or, when RootDir is blank, the current directory), then
// SubDir, then one backslash, joined exactly as they are.

#include <string>
#include <string_view>

#include "config/config_record.h"

namespace setupcnv {

// Drops code 32 from the end and nothing else: a zero byte or a tab stops it.
std::string_view TrimTrailingSpaces(std::string_view text);

// True when all 20 bytes of RootDir are spaces, the one case that consults the
// current directory.
bool RootDirIsBlank(const ConfigRecord& config);

// The pure form: `current_directory` is used only when RootDir is blank.
void BuildDataDir(const ConfigRecord& config, std::string_view current_directory,
                  std::string& data_dir);

// Asks the file system for the current directory only when RootDir is blank, so
// a configured root never depends on it (nor fails with it).
void BuildDataDir(const ConfigRecord& config, std::string& data_dir);

// fwconfig.sys as the host spells it, or where a run would create it.
std::string ConfigHostPath();

// The working directory holds no fwconfig.sys: opening it will create it.
bool ConfigFileMissing();

// Where DataDir came from, for an error raised while it is built or its files
// are opened: `config_path` (from ConfigHostPath) and the fields, as
// /home/al/fwconfig.sys (RootDir blank, SubDir "95"). The user mends the
// file, so it is named along with what it holds.
std::string DataDirOrigin(const ConfigRecord& config, std::string_view config_path);

}  // namespace setupcnv
