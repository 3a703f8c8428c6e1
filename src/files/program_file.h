#pragma once
// The main program as the hand-off will start it, looked at before the hand-off.

#include <string>
#include <string_view>

namespace setupcnv {

// The suite's main program, which every run hands off to.
inline constexpr std::string_view kMainProgram = "flngwrks";

// FindProgram's host path for `name`, checked for all that can be checked
// before execve without blocking: a missing file raises 53, a directory 75,
// anything else that is no regular file 54, a file that may not be run 75.
std::string FindRunnableProgram(std::string_view name);

}  // namespace setupcnv
