#include "config/data_dir.h"

#include "files/current_directory.h"

namespace setupcnv {

std::string_view TrimTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool RootDirIsBlank(const ConfigRecord& config) {
  return TrimTrailingSpaces(config.RootDir()).empty();
}

void BuildDataDir(const ConfigRecord& config, std::string_view currentDirectory,
                  std::string& dataDir) {
  const std::string_view root =
      RootDirIsBlank(config) ? currentDirectory : TrimTrailingSpaces(config.RootDir());
  dataDir.assign(root);
  dataDir.append(TrimTrailingSpaces(config.SubDir()));
  dataDir.push_back('\\');
}

void BuildDataDir(const ConfigRecord& config, std::string& dataDir) {
  const std::string currentDirectory = RootDirIsBlank(config) ? CurrentDirectoryText() : "";
  BuildDataDir(config, currentDirectory, dataDir);
}

}  // namespace setupcnv
