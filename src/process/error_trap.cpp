#include "process/error_trap.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/escape.h"
#include "errors/run_error.h"
#include "process/hand_off.h"
#include "process/process_end.h"
#include "process/stderr_lines.h"

namespace setupcnv {
namespace {

// Taken at most once: an error raised inside ErrorTrap falls to the outer
// handler in RunUnderErrorTrap, so the nesting of the two says whether the
// trap is running, and nothing needs resetting since the trap never returns.
struct TrapState {
  std::int16_t error_number = 0;
  std::string diagnostic;  // DiagnosticLine of the error
  std::string not_found;   // for error::kFileNotFound, NotFoundLine of the error
};

constexpr std::string_view kErrorLead = "Error ";
constexpr std::string_view kErrorTail = " occured please contact Support BBS ";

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
  line.append(Escape(directory, EscapeStyle::kName));
  if (!context.name_note.empty()) line.append(" (").append(context.name_note).append(")");
  line.append("; nothing converted");
  return line;
}

void ShowErrorLine(Process& process, const TrapState& trap) {
  Console& console = process.console;
  console.SetColours(7, 0);
  console.ClearScreen();
  console.WriteText(kErrorLead);
  console.WriteInt(trap.error_number);
  console.WriteLine(kErrorTail);
  // The screen's line and where and why, for the log (written at once when
  // there is no screen to show them). Error numbers are positive, so WriteInt's
  // sign position is a space.
  std::string line(kErrorLead);
  line.append(" ").append(std::to_string(trap.error_number)).append(" ").append(kErrorTail);
  TellOnStandardError(process, line);
  TellOnStandardError(process, trap.diagnostic);
}

// An error raised inside the trap ends the process with a fatal report. A run
// that had to create fwconfig.sys and then found no main program was started
// in a directory that is no suite's: the last line says so in plain words.
[[noreturn]] void FatalEndOfTrap(Process& process, const RunError& error) {
  TellOnStandardError(process, DiagnosticLine(error));
  if (error.number() == error::kFileNotFound && !process.created_config.empty())
    TellOnStandardError(process, NoSuiteLine(process.created_config));
  FatalEnd(process, error);
}

[[noreturn]] void ErrorTrap(Process& process, TrapState& trap) {
  if (trap.error_number == error::kFileNotFound) {
    TellOnStandardError(process, trap.not_found);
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

// The ends of what no trap takes. An end's own close of the files can raise
// as well, a sync that failed there: the caller ends the process for it.
[[noreturn]] void EndUntrapped(Process& process, const std::function<void()>& trapped) {
  try {
    trapped();
  } catch (const RunError& error) {
    // Raised inside the trap (above all by a failing hand-off): never trapped again.
    FatalEndOfTrap(process, error);
  } catch (const BreakRequest&) {
    BreakEnd(process);
  } catch (const KeysExhausted&) {
    KeysExhaustedEnd(process);
  }
  std::abort();  // every path above ends the process
}

}  // namespace

void RunUnderErrorTrap(Process& process, const std::function<void()>& run) {
  try {
    EndUntrapped(process, [&] {
      TrapState trap;  // armed: error_number 0, not in the trap
      // Before the run's end a missing file is the setup file, the one file the
      // run does not create; after it, the main program.
      bool run_ended = false;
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
    });
  } catch (const RunError& error) {
    // A break or a fatal end that then finds its records not synced: what it
    // has shown stands, and the failure ends the process as fatal after it,
    // never with the break's success.
    TellOnStandardError(process, DiagnosticLine(error));
    FatalEnd(process, error);
  }
  std::abort();
}

}  // namespace setupcnv
