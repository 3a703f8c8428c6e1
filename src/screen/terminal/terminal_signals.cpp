#include "screen/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "screen/write_all.h"

namespace setupcnv {
namespace {

// Their default action ends the process; the main loop gives the terminal
// back and then dies by them. The real-time signals belong here too.
constexpr int kTerminateSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Raised by the program's own faults, where the main loop may never run
// again: the terminal is restored in the handler.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Ignored on purpose: a file-size limit must show as a short write (disk
// full), and a closed pipe as a failed write, not end the run.
constexpr int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

std::atomic<int> pending_terminate{0};
std::atomic<bool> pending_stop{false};
std::atomic<bool> pending_resume{false};
std::atomic<bool> pending_resize{false};
std::atomic<bool> pending_any{false};
int wake_pipe[2] = {-1, -1};

// The state the program was started with.
bool start_saved = false;
struct sigaction start_actions[NSIG];
bool start_action_known[NSIG] = {};
sigset_t start_mask;

// The emergency restore, prepared in advance.
std::atomic<bool> emergency_armed{false};
int emergency_fd = -1;
char emergency_bytes[512];
std::size_t emergency_length = 0;
bool emergency_has_mode = false;
termios emergency_mode{};

void SaveStartState() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    // The C library keeps a few real-time signals for itself and refuses them.
    start_action_known[signal] = sigaction(signal, nullptr, &start_actions[signal]) == 0;
  }
  sigprocmask(SIG_SETMASK, nullptr, &start_mask);
  start_saved = true;
}

bool IgnoredAtStart(int signal) {
  return start_action_known[signal] && !(start_actions[signal].sa_flags & SA_SIGINFO) &&
         start_actions[signal].sa_handler == SIG_IGN;
}

void SetAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Whoever started the program with a signal ignored (nohup, a shell starting
// a background job) meant it to stay so.
void TakeOver(int signal, void (*handler)(int), int flags) {
  if (!IgnoredAtStart(signal)) SetAction(signal, handler, flags);
}

void Wake() {
  pending_any.store(true);
  int saved_errno = errno;
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnTerminate(int signal) {
  int none = 0;
  pending_terminate.compare_exchange_strong(none, signal);
  Wake();
}

void OnStop(int) {
  pending_stop.store(true);
  Wake();
}

void OnResume(int) {
  pending_resume.store(true);
  Wake();
}

void OnResize(int) {
  pending_resize.store(true);
  Wake();
}

void OnCrash(int signal) {
  if (emergency_armed.exchange(false)) {
    WriteAll(emergency_fd, std::string_view(emergency_bytes, emergency_length));
    if (emergency_has_mode) tcsetattr(emergency_fd, TCSANOW, &emergency_mode);
  }
  // Whoever handled the signal before (the default, or a sanitizer) takes it
  // from here: a fault re-raises itself on return, a sent signal through raise.
  sigaction(signal, &start_actions[signal], nullptr);
  raise(signal);
}

}  // namespace

int InstallSignalHandlers() {
  if (!start_saved) SaveStartState();
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  for (int signal : kIgnoredSignals) SetAction(signal, SIG_IGN, 0);
  for (int signal : kTerminateSignals) TakeOver(signal, OnTerminate, SA_RESTART);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    TakeOver(signal, OnTerminate, SA_RESTART);
  }
  TakeOver(SIGTSTP, OnStop, SA_RESTART);
  TakeOver(SIGCONT, OnResume, SA_RESTART);
  TakeOver(SIGWINCH, OnResize, SA_RESTART);
  for (int signal : kCrashSignals) TakeOver(signal, OnCrash, SA_NODEFER);
  return wake_pipe[0];
}

bool SignalsPending() { return pending_any.load(std::memory_order_relaxed); }

bool TerminateSignalPending() { return pending_terminate.load() != 0; }

PendingSignals TakePendingSignals() {
  pending_any.store(false);
  char drain[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  PendingSignals pending;
  pending.terminate = pending_terminate.exchange(0);
  pending.stop = pending_stop.exchange(false);
  pending.resume = pending_resume.exchange(false);
  pending.resize = pending_resize.exchange(false);
  return pending;
}

void ArmEmergencyRestore(int fd, std::string_view bytes, const termios* mode) {
  emergency_armed.store(false);
  emergency_fd = fd;
  emergency_length = std::min(bytes.size(), sizeof emergency_bytes);
  std::memcpy(emergency_bytes, bytes.data(), emergency_length);
  emergency_has_mode = mode != nullptr;
  if (mode != nullptr) emergency_mode = *mode;
  emergency_armed.store(true);
}

void DisarmEmergencyRestore() { emergency_armed.store(false); }

void RestoreStartSignals() {
  if (!start_saved) return;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (start_action_known[signal]) sigaction(signal, &start_actions[signal], nullptr);
  }
  sigprocmask(SIG_SETMASK, &start_mask, nullptr);
}

void StopProcess() {
  SetAction(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  SetAction(SIGTSTP, OnStop, SA_RESTART);
}

}  // namespace setupcnv
