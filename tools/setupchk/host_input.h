#pragma once
// The two files setupchk reads, found on the host as a run finds them, and
// read whole. Nothing is created or written.

#include <optional>
#include <string>

#include "config/config_record.h"

namespace setupcnv {

struct ReadFailure {
  std::string path;
  std::string reason;
};

// The file's bytes, or why it cannot be read. `name` is a host path; when no
// file has that exact name, it is looked up as a run looks up the name typed
// at its prompt (DOS rules, letter case ignored), so the default SETUP.TXT
// finds setup.txt as a run does.
struct SetupFileBytes {
  std::string bytes;
  std::optional<ReadFailure> failure;
};
SetupFileBytes ReadSetupFile(const std::string& name);

struct ConfigInput {
  ConfigRecord record;     // zero bytes where the file has none, as a run reads it
  std::string path;        // the file read; empty when there is none
  std::size_t length = 0;  // the bytes it holds toward the record
  std::optional<ReadFailure> failure;
};

// `path` given: that host file, which must exist. Not given: fwconfig.sys in
// the working directory in any letter case, which may be missing (a run would
// create it empty).
ConfigInput ReadConfigFile(const std::optional<std::string>& path);

}  // namespace setupcnv
