/*
 * Builds the data directory prefix from the fixed-width configuration fields, and describes where
 * it came from for error messages. The fields are padded with spaces, so they are trimmed wherever
 * they are joined, tested or shown. The current directory matters only when the root is blank.
 */
#include "config/data_dir.h"

#include "errors/escape.h"
#include "files/current_directory.h"
#include "files/host_names.h"

namespace setupcnv {

std::string_view TrimTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool RootDirIsBlank(const ConfigRecord& config) {
  return TrimTrailingSpaces(config.RootDir()).empty();
}

// No separator goes between root and SubDir: a RootDir of "C:\FW" and a SubDir of "95" give
// "C:\FW95\".
void BuildDataDir(const ConfigRecord& config, std::string_view current_directory,
                  std::string& data_dir) {
  const std::string_view root =
      RootDirIsBlank(config) ? current_directory : TrimTrailingSpaces(config.RootDir());
  data_dir.assign(root);
  data_dir.append(TrimTrailingSpaces(config.SubDir()));
  data_dir.push_back('\\');
}

void BuildDataDir(const ConfigRecord& config, std::string& data_dir) {
  const std::string current_directory = RootDirIsBlank(config) ? CurrentDirectoryText() : "";
  BuildDataDir(config, current_directory, data_dir);
}

std::string ConfigHostPath() {
  std::string path = FindOnHost(ParseHostName(kConfigFileName), FileMatch::kLetterCaseOnly).path;
  // With no host path found, the plain name stands in, relative to the working directory.
  return path.empty() ? std::string(kConfigFileName) : path;
}

bool ConfigFileMissing() {
  return FindOnHost(ParseHostName(kConfigFileName), FileMatch::kLetterCaseOnly).result !=
         HostMatch::kFound;
}

std::string DataDirOrigin(const ConfigRecord& config, std::string_view config_path) {
  std::string origin = Escape(config_path, EscapeStyle::kName);
  origin += " (RootDir ";
  // The word blank stays unquoted, so it cannot be mistaken for a RootDir holding that text.
  origin += RootDirIsBlank(config)
                ? "blank"
                : Escape(TrimTrailingSpaces(config.RootDir()), EscapeStyle::kQuotedBytes);
  origin.append(", SubDir ")
      .append(Escape(TrimTrailingSpaces(config.SubDir()), EscapeStyle::kQuotedBytes))
      .append(")");
  return origin;
}

}  // namespace setupcnv
