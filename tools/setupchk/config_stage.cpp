#include "config_stage.h"

#include <string>

#include "config/data_dir.h"
#include "config/data_files.h"
#include "errors/error_scope.h"
#include "errors/quoted_text.h"
#include "files/host_names.h"

namespace setupcnv {

std::optional<RunError> ConfigStageError(const ConfigRecord& config) {
  try {
    std::string data_dir;
    BuildDataDir(config, data_dir);
    for (const DataFile& file : kDataFileSet) {
      const std::string name = data_dir + std::string(file.name);
      // Named as the run's own diagnostic names it.
      ErrorScope given([&] { return QuotedText(name); });
      (void)ParseHostName(name);
    }
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace setupcnv
