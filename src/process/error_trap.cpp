#include "process/error_trap.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/escape.h"
#include "errors/run_error.h"
#include "process/hand_off.h"
#include "process/process_end.h"

namespace setupcnv {
namespace {

// Taken at most once: an error raised inside ErrorTrap falls to the outer
// handler in RunUnderErrorTrap, so the nesting of the two says whether the
// trap is running, and nothing needs resetting since the trap never returns.
struct TrapState {
  std::int16_t error_number = 0;
  std::string diagnostic;  // DiagnosticLine of the error
  std::string not_found;   // for error 53, NotFoundLine of the error
};

constexpr std::string_view kErrorLead = "Error ";
constexpr std::string_view kErrorTail = " occured please contact Support BBS ";

// Without a screen, a batch user would never learn why the run stopped, nor
// where: the line of the setup file, the host file and the host's reason.
void WriteDiagnostic(const Process& process, std::string_view diagnostic) {
  if (process.device.has_display() || diagnostic.empty()) return;
  std::string line(diagnostic);
  line += '\n';
  WriteAll(STDERR_FILENO, line);
}

// A missing setup file hands off at once without a word on the screen; a
// batch user is told that nothing was converted, and where the file was
// looked for.
std::string NotFoundLine(const ErrorContext& context) {
  const std::string_view path = context.host_path;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "setupcnv: not found; nothing converted";
  const std::string_view directory = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  std::string line = "setupcnv: ";
  line.append(Escape(path.substr(slash + 1), EscapeStyle::kName)).append(": not found in ");
  line.append(Escape(directory, EscapeStyle::kName)).append("; nothing converted");
  return line;
}

void ShowErrorLine(Process& process, const TrapState& trap) {
  Console& console = process.console;
  console.SetColours(7, 0);
  console.ClearScreen();
  console.WriteText(kErrorLead);
  console.WriteInt(trap.error_number);
  console.WriteLine(kErrorTail);
  // (Error numbers are positive, so WriteInt's sign position is a space.)
  if (!process.device.has_display()) {
    std::string line(kErrorLead);
    line.append(" ").append(std::to_string(trap.error_number)).append(" ");
    line.append(kErrorTail).append("\n");
    WriteAll(STDERR_FILENO, line);
    WriteDiagnostic(process, trap.diagnostic);
  }
}

[[noreturn]] void ErrorTrap(Process& process, TrapState& trap) {
  if (trap.error_number == error::kFileNotFound) {
    WriteDiagnostic(process, trap.not_found);
    process.files.CloseFiles();
    HandOff(process, kMainProgram);
  }
  ShowErrorLine(process, trap);
  process.files.CloseFiles();
  while (process.console.PollKey().empty()) process.console.AwaitKey();
  HandOff(process, kMainProgram);
}

// The records gathered before the error go to their file before the trap
// shows it, as one write per record would have had them there. Their write
// came first in the run's order, so when it fails, its error is the one the
// trap shows.
RunError AfterGatheredRecords(Process& process, const RunError& error) {
  try {
    process.files.WriteBatch();
  } catch (const RunError& earlier) {
    return earlier;
  }
  return error;
}

}  // namespace

void RunUnderErrorTrap(Process& process, const std::function<void()>& run) {
  TrapState trap;  // armed: error_number 0, not in the trap
  // Before the run's end a missing file is the setup file, the one file the
  // run does not create; after it, the main program.
  bool run_ended = false;
  try {
    try {
      run();
      run_ended = true;
      HandOff(process, kMainProgram);
    } catch (const RunError& raised) {
      const RunError error = AfterGatheredRecords(process, raised);
      trap.error_number = static_cast<std::int16_t>(error.number());
      trap.diagnostic = DiagnosticLine(error);
      if (error.number() == error::kFileNotFound && !run_ended)
        trap.not_found = NotFoundLine(error.context());
      ErrorTrap(process, trap);
    }
  } catch (const RunError& error) {
    // Raised inside the trap (above all by a failing hand-off): never trapped again.
    WriteDiagnostic(process, DiagnosticLine(error));
    FatalEnd(process, error);
  } catch (const BreakRequest&) {
    BreakEnd(process);
  } catch (const KeysExhausted&) {
    KeysExhaustedEnd(process);
  }
  std::abort();  // every path above ends the process or replaces it
}

}  // namespace setupcnv
