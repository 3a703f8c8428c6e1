#pragma once
// Starting the suite's main program in place of this one, in the same process.

#include <string_view>

#include "files/program_file.h"
#include "process/process.h"

namespace setupcnv {

// Never returns: the named program replaces this one. Errors found before
// anything has been changed are raised as run-time errors; a failure after
// that ends the process (exit code 8, or 255 with a report).
[[noreturn]] void HandOff(Process& process, std::string_view name);

}  // namespace setupcnv
