#pragma once
// The host file named with --config, read in place of fwconfig.sys.

#include <cstddef>
#include <string>

#include "config/config_record.h"

namespace setupcnv {

struct GivenConfig {
  ConfigRecord record;     // zero bytes where the file has none, as a run reads it
  std::size_t length = 0;  // the bytes it holds toward the record
  std::string failure;     // why it cannot be read; empty when it was read
};

GivenConfig ReadGivenConfig(const std::string& path);

}  // namespace setupcnv
