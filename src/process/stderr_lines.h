#pragma once
// The lines a run leaves on standard error, so that a person or a log
// (setupcnv 2>>log) learns where and why it stopped. Without a display they
// are written at once; with one they wait until the terminal is given back, so
// that none ever lands on the screen the program draws, and are written then,
// just before the hand-off or the exit.

#include <string>
#include <string_view>

#include "process/process.h"

namespace setupcnv {

// `line` without its line end; an empty line is nothing to say.
void TellOnStandardError(Process& process, std::string_view line);

// Writes what TellOnStandardError held back, once the terminal is given back
// by `release`. Before a hand-off, lines for a standard error that is a
// terminal are dropped: they would land on the screen the main program takes
// over, where it expects the cursor; a log or a pipe gets them.
void WriteHeldLines(Process& process, ConsoleDevice::ReleaseMode release);

// For a run that created fwconfig.sys at `created_config` (a host path) and
// found no main program either: its directory is not a suite's, and the line
// says so:
// "setupcnv: /home/al holds no fwconfig.sys (created empty) and no flngwrks:
// start setupcnv in the suite's directory".
std::string NoSuiteLine(std::string_view created_config);

}  // namespace setupcnv
