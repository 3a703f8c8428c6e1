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

constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<int> pending_terminate{0};
std::atomic<bool> pending_stop{false};
std::atomic<bool> pending_resume{false};
std::atomic<bool> pending_resize{false};
std::atomic<bool> pending_any{false};
int wake_pipe[2] = {-1, -1};

// The emergency restore, prepared in advance.
std::atomic<bool> emergency_armed{false};
int emergency_fd = -1;
char emergency_bytes[512];
std::size_t emergency_length = 0;
bool emergency_has_mode = false;
termios emergency_mode{};
struct sigaction previous_crash_actions[std::size(kCrashSignals)];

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
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == signal) sigaction(signal, &previous_crash_actions[i], nullptr);
  }
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, previous);
}

}  // namespace

int InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  for (int signal : kTerminateSignals) Install(signal, OnTerminate, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnResume, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    Install(kCrashSignals[i], OnCrash, SA_NODEFER, &previous_crash_actions[i]);
  }
  return wake_pipe[0];
}

bool SignalsPending() { return pending_any.load(std::memory_order_relaxed); }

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

void ResetAllSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;  // reserved by the C library
    if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) continue;
    Install(signal, SIG_DFL, 0);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void StopProcess() {
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Install(SIGTSTP, OnStop, SA_RESTART);
}

}  // namespace setupcnv
