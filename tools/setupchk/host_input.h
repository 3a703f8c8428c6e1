#pragma once
// The files setupchk reads, found on the host as a run finds them: the name
// rules first, then the host look-up. Nothing is created or written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "errors/run_error.h"
#include "files/host_file.h"
#include "files/host_names.h"

namespace setupcnv {

struct ReadFailure {
  std::string path;
  std::string reason;
};

struct ConfigInput {
  ConfigRecord record;                 // zero bytes where the file has none, as a run reads it
  std::string name;                    // as the report names it
  bool created = false;                // missing: a run would create it empty
  std::size_t length = 0;              // the bytes it holds toward the record
  std::optional<RunError> error;       // a run would stop here
  std::optional<ReadFailure> failure;  // a file named with --config that cannot be read
};

// `path` given: that host file, which must exist, stands in for fwconfig.sys.
// Not given: fwconfig.sys in the working directory, as a run opens it.
ConfigInput ReadConfigFile(const std::optional<std::string>& path);

// The setup file opened as the run opens the name typed at its prompt; raises
// the error that open would raise (error::kFileNotFound for a file that is not
// there).
UniqueFd OpenTypedName(std::string_view typed);

}  // namespace setupcnv
