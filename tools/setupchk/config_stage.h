#pragma once
// What a run does with the configuration before it reads the setup file: the
// data directory and the names of the data files in it must pass the name
// rules, or the run stops there. A missing fwconfig.sys, created empty by a
// run, is the usual case: a data directory of zero bytes.

#include <optional>

#include "config/config_record.h"
#include "errors/run_error.h"

namespace setupcnv {

// The error the name rules would stop a run with, or nothing. The host is
// only asked for the working directory; nothing is opened.
std::optional<RunError> ConfigStageError(const ConfigRecord& config);

}  // namespace setupcnv
