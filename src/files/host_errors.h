#pragma once
// The one place where a failed host call's errno becomes a run-time error.

#include <string>
#include <string_view>

#include "errors/run_error.h"

namespace setupcnv {

// What the program was doing when the host refused: the same errno means
// different things when opening, creating, reading or writing a file, or
// opening the main program before handing off to it.
enum class HostCall { kOpen, kCreate, kRead, kWrite, kOpenProgram };

// The run-time error number for `errno_value` returned by `call`.
int HostErrorNumber(int errno_value, HostCall call);

[[noreturn]] void RaiseHostError(int errno_value, HostCall call,
                                 SourcePoint where = SourcePoint::Here());
// The same, telling the error the host path it concerns and the host's reason.
[[noreturn]] void RaiseHostError(int errno_value, HostCall call, std::string_view path,
                                 SourcePoint where = SourcePoint::Here());

// The host path (as a name is shown) and strerror's text for `errno_value`
// (none for 0), for an error's context.
ErrorContext HostContext(std::string_view path, int errno_value);

// The host path of an open descriptor as the host knows it; empty when it will not say.
std::string HostPathOf(int fd);

}  // namespace setupcnv
