#pragma once
// The console's device on a real terminal: the cells are drawn on the
// controlling terminal (/dev/tty), keys are read from it, or from standard input
// when that is redirected. Without a controlling terminal the program runs
// headless: the cells are kept and nothing is drawn.
//
// From OpenTerminalDevice until Release the terminal is in raw mode with the
// keypad transmitting; every way out of the process (Release, the device's
// destructor, std::exit, an uncaught exception, every signal whose default
// action ends the process, a crash signal) gives the terminal back its
// original mode first. SIGTSTP gives it back while the process is stopped;
// SIGCONT and SIGWINCH redraw. Release also puts back the signal state the
// process was started with.
//
// Keys are read from the terminal only as far as the key at hand needs, so
// keys typed ahead and not used are still there for the program handed off
// to. Bytes typed before the terminal was taken over are read as its own mode
// made them: with ICRNL, a line feed among them is the Enter key.
//
// Redirected keys: each byte is a character key; LF (or CR LF) is Enter. Once
// the input has run out, WaitKey answers Enter every time, and TakeKey or
// AwaitKey, finding no key left, release the terminal and end the process with
// exit code 1.

#include <memory>

#include "screen/console_device.h"

namespace setupcnv {

inline constexpr int kKeysExhaustedExitCode = 1;

std::unique_ptr<ConsoleDevice> OpenTerminalDevice();

}  // namespace setupcnv
