#pragma once
// The ways the process ends without starting the main program: the fatal end
// after an error the trap does not take, the end after a break request, and
// the end when the error trap waits for a key that redirected input can no
// longer give.

#include <string>

#include "errors/run_error.h"
#include "process/process.h"
#include "screen/write_all.h"

namespace setupcnv {

inline constexpr char kModuleName[] = "SETUPCNV";
inline constexpr int kFatalExitCode = 255;
inline constexpr int kBreakExitCode = 0;
inline constexpr int kKeysExhaustedExitCode = 1;

// The report FatalEnd writes, line ends included.
std::string FatalReport(int number, ErrorLocation where);

// Both close every file after their report: a sync that fails there raises
// its error (FileTable::CloseFiles), for the caller to end the process with.
[[noreturn]] void FatalEnd(Process& process, const RunError& error);
[[noreturn]] void BreakEnd(Process& process);
[[noreturn]] void KeysExhaustedEnd(Process& process);
// The end by a signal whose default action ends the process, once the device
// has given the terminal back (and with it the signal's own disposition): the
// process dies by the signal, so whoever started it sees the signal, not an
// exit code. Nothing more is written: a terminal or pipe that takes no output
// must not hold up a signal's end.
[[noreturn]] void SignalEnd(int signal);

// Writes end-of-process text to standard output: through the console when
// standard output is the terminal (so it lands at the cursor in the cells'
// colours), else as plain bytes.
void WriteToStandardOutput(Process& process, std::string_view text);

}  // namespace setupcnv
