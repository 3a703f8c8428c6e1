#pragma once
// The run's one error trap: every run-time error raised while the run goes on
// ends up here; an error raised while the trap itself runs ends the process.

#include <cstdint>
#include <functional>

#include "process/process.h"

namespace setupcnv {

// Arms the trap, runs `run` and hands off to the main program; delivers
// whatever they raise: a run-time error to ErrorTrap, a break request to the
// break end. Never returns.
[[noreturn]] void RunUnderErrorTrap(Process& process, const std::function<void()>& run);

}  // namespace setupcnv
