#pragma once
// The one place where a failed host call's errno becomes a run-time error.

#include "errors/run_error.h"

namespace setupcnv {

// What the program was doing when the host refused: the same errno means
// different things when opening, creating, reading or writing a file, or
// opening the main program before handing off to it.
enum class HostCall { kOpen, kCreate, kRead, kWrite, kOpenProgram };

// The run-time error number for `errnoValue` returned by `call`.
int HostErrorNumber(int errno_value, HostCall call);

[[noreturn]] void RaiseHostError(int errno_value, HostCall call,
                                 SourcePoint where = SourcePoint::Here());

}  // namespace setupcnv
