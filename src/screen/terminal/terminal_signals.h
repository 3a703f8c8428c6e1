#pragma once
// The process's signals while the terminal is in the program's hands. Every
// signal whose default action ends the process is taken over, so that the
// terminal is given back before the process ends by it; a few are ignored on
// purpose; one that was ignored when the program started is left ignored.
//
// The handlers only note what arrived and wake the key wait through a
// self-pipe; the device acts on it in its own time. The crash signals are the
// exception: they restore the terminal at once, with async-signal-safe calls
// only, and then let the signal take its course.

#include <termios.h>

#include <string_view>

namespace setupcnv {

struct PendingSignals {
  int terminate = 0;    // a signal that ends the process: restore, then die by it
  bool stop = false;    // SIGTSTP: restore, then stop
  bool resume = false;  // SIGCONT: raw mode again, and redraw
  bool resize = false;  // SIGWINCH: redraw
};

// Keeps the dispositions and the mask found at the first call, then installs
// the handlers; returns the self-pipe's read end, readable whenever a signal
// is pending.
int InstallSignalHandlers();

// True when a signal arrived since the last TakePendingSignals: cheap enough
// for every screen change.
bool SignalsPending();
PendingSignals TakePendingSignals();
// A signal that ends the process has come and not been taken yet.
bool TerminateSignalPending();

// What a crash signal restores: `bytes` written to `fd`, then `mode` (unless
// null) set on it. Copied into static storage, so the handler needs no
// allocation.
void ArmEmergencyRestore(int fd, std::string_view bytes, const termios* mode);
void DisarmEmergencyRestore();

// Every disposition and the signal mask back to what InstallSignalHandlers
// found: an exec keeps the ignored signals and the mask, and the program
// started next is owed the state this one was given.
void RestoreStartSignals();

// Stops the process with the default SIGTSTP action; returns once it is
// continued, with the handler back in place.
void StopProcess();

}  // namespace setupcnv
