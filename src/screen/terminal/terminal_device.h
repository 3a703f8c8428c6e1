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
// original mode first; a signal then ends the process by the EndForSignal
// the device was opened with. SIGTSTP gives it back while the process is stopped;
// SIGCONT and SIGWINCH redraw. Release also puts back the signal state the
// process was started with.
//
// A terminal that stops taking output holds nothing up: the screen is drawn
// again once it takes output, as the console is by then, and the program
// goes on meanwhile. Release waits for such a terminal to take the last
// screen and the give-back, so that the program handed off to finds it in
// order; a signal that ends the process ends that wait too, and then the
// terminal gets its modes back at once, with as much of the give-back as it
// takes.
//
// Keys come through a KeyReader (key_reader.h). Once redirected input has run
// out, WaitKey answers Enter every time, and TakeKey or AwaitKey, finding no
// key left, throw KeysExhausted.

#include <memory>

#include "screen/console_device.h"

namespace setupcnv {

// How the process ends by a signal: the device gives the terminal back, then
// calls it with the signal (SIGHUP for a terminal that has gone), and it must
// not return. The program's own ends decide how it dies, not the device.
using EndForSignal = void (*)(int signal);

std::unique_ptr<ConsoleDevice> OpenTerminalDevice(EndForSignal end_for_signal);

}  // namespace setupcnv
