#include "process/error_trap.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "process/hand_off.h"
#include "process/process_end.h"

namespace setupcnv {
namespace {

// Taken at most once: the nesting of the handlers in RunUnderErrorTrap is the
// in-trap flag, since the trap never resumes the run.
struct TrapState {
  std::int16_t error_number = 0;
};

constexpr std::string_view kErrorLead = "Error ";
constexpr std::string_view kErrorTail = " occured please contact Support BBS ";

void ShowErrorLine(Process& process, std::int16_t number) {
  Console& console = process.console;
  console.SetColours(7, 0);
  console.ClearScreen();
  console.WriteText(kErrorLead);
  console.WriteInt(number);
  console.WriteLine(kErrorTail);
  // Without a screen, a batch user would never learn why the run stopped.
  // (Error numbers are positive, so WriteInt's sign position is a space.)
  if (!console.device().has_display()) {
    std::string line(kErrorLead);
    line.append(" ").append(std::to_string(number)).append(" ").append(kErrorTail).append("\n");
    WriteAll(STDERR_FILENO, line);
  }
}

[[noreturn]] void ErrorTrap(Process& process, TrapState& trap) {
  if (trap.error_number == error::kFileNotFound) {
    process.files.CloseFiles();
    HandOff(process, kMainProgram);
  }
  ShowErrorLine(process, trap.error_number);
  process.files.CloseFiles();
  while (process.console.PollKey().empty()) process.console.AwaitKey();
  HandOff(process, kMainProgram);
}

}  // namespace

void RunUnderErrorTrap(Process& process, const std::function<void()>& run) {
  TrapState trap;  // armed: ErrorNumber 0, not in the trap
  try {
    try {
      run();
      HandOff(process, kMainProgram);
    } catch (const RunError& error) {
      trap.error_number = static_cast<std::int16_t>(error.number());
      ErrorTrap(process, trap);
    }
  } catch (const RunError& error) {
    // Raised inside the trap (above all by a failing hand-off): never trapped again.
    FatalEnd(process, error);
  } catch (const BreakRequest&) {
    BreakEnd(process);
  }
  std::abort();  // every path above ends the process or replaces it
}

}  // namespace setupcnv
