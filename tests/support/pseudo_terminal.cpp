/*
 * Runs a program on the terminal end of a pseudo-terminal and drives it from the controlling end.
 * The constructor opens the pair, Start forks a child that opens the terminal end by its name, and
 * typing, resizing and reading go through controller_. ReadUntilQuiet and Written are built on
 * ReadChunks, which polls that descriptor. Start sets child_, and WaitForEnd fills ended_ when it
 * reaps the child; from then on Signal and the destructor leave the pid alone, since the kernel
 * may give it to another process.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace setupcnv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The caller's environment with `overrides` set over it, as execve takes it.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : overrides) {
    // With the "=" in the prefix, an override of TERM drops TERM=xterm but keeps TERMINFO=x. If a
    // name is given twice, the later value wins.
    const std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    entries.push_back(prefix + value);
  }
  return entries;
}

// Builds the null-terminated array execve needs. The pointers lead into `texts` itself, so the
// strings must outlive the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string ChildEnd::Describe() const {
  switch (how) {
    case How::kRunning:
      return "still running";
    case How::kExited:
      return "exited with " + std::to_string(number);
    case How::kKilled:
      return "killed by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
  }
  return "?";
}

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  // O_CLOEXEC keeps the controlling end out of the executed program, which would otherwise hold
  // both ends of its own terminal.
  controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller_ < 0) return;
  char name[128];
  // The terminal end cannot be opened before grantpt and unlockpt have succeeded. A failure puts
  // controller_ back to -1, which is what ok() tests.
  if (grantpt(controller_) != 0 || unlockpt(controller_) != 0 ||
      ptsname_r(controller_, name, sizeof name) != 0 || !Resize(columns, rows)) {
    close(controller_);
    controller_ = -1;
    return;
  }
  terminal_name_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  // Without ended_ the child has not been reaped here, so the pid is still its own.
  if (child_ > 0 && !ended_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (terminal_ >= 0) close(terminal_);
  if (controller_ >= 0) close(controller_);
}

int PseudoTerminal::terminal() {
  if (terminal_ < 0 && ok())
    terminal_ = open(terminal_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return terminal_;
}

bool PseudoTerminal::Resize(int columns, int rows) const {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return ioctl(controller_, TIOCSWINSZ, &size) == 0;
}

bool PseudoTerminal::Start(const PtyChild& child) {
  // One child per object: child_ stays set after the child has ended. A failed fork leaves it at
  // -1, so Start can be tried again.
  if (!ok() || child_ > 0) return false;
  // Everything the child needs is made before the fork: after it, in a process
  // that may have threads, only async-signal-safe calls are sound.
  std::vector<std::string> arguments{child.program};
  arguments.insert(arguments.end(), child.arguments.begin(), child.arguments.end());
  std::vector<std::string> environment = ChildEnvironment(child.environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const char* directory =
      child.working_directory.empty() ? nullptr : child.working_directory.c_str();
  const char* terminal_name = terminal_name_.c_str();
  child_ = fork();
  if (child_ < 0) return false;
  if (child_ == 0) {
    // A blocked or ignored signal stays so across exec, so both the mask and the actions are
    // reset.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
      if (signal != SIGKILL && signal != SIGSTOP) std::signal(signal, SIG_DFL);
    // TIOCSCTTY needs a session leader that has no controlling terminal, so setsid comes first.
    setsid();
    int fd = open(terminal_name, O_RDWR);  // the new session's controlling terminal
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(126);
    for (int target : {0, 1, 2}) dup2(fd, target);
    // If the caller had one of 0-2 closed, open may have returned that number, and it must stay
    // open.
    if (fd > 2) close(fd);
    // The chdir precedes execve, so a relative program path is resolved from the new directory.
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return true;
}

bool PseudoTerminal::Type(std::string_view keys) const {
  return write(controller_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

std::vector<PtyChunk> PseudoTerminal::ReadChunks(std::chrono::milliseconds quiet,
                                                 bool* ended) const {
  return ReadChunks(quiet, Clock::time_point::max(), ended);
}

std::vector<PtyChunk> PseudoTerminal::ReadChunks(std::chrono::milliseconds quiet,
                                                 Clock::time_point deadline, bool* ended) const {
  std::vector<PtyChunk> chunks;
  if (ended != nullptr) *ended = false;
  char buffer[65536];
  while (Clock::now() < deadline) {
    pollfd ready{controller_, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(quiet.count()));
    if (polled == 0) return chunks;
    if (polled < 0 && errno == EINTR) continue;
    // A hangup wakes poll too, though POLLIN alone was asked for; the read then tells remaining
    // bytes from the end.
    ssize_t n = polled < 0 ? -1 : read(controller_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // EIO: every holder of the terminal end has gone
      if (ended != nullptr) *ended = true;
      return chunks;
    }
    chunks.push_back({Clock::now(), std::string(buffer, static_cast<std::size_t>(n))});
  }
  return chunks;
}

std::string PseudoTerminal::ReadUntilQuiet(std::string_view text, std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds timeout) const {
  std::string output;
  const auto deadline = Clock::now() + timeout;
  // Until the text has come, a quiet spell means only that the program is busy.
  constexpr std::chrono::milliseconds kLookAgain{50};
  while (Clock::now() < deadline) {
    // The search covers all output so far, so a text split between two reads is found. The round
    // that brings it is followed by at least one more, waiting `quiet` instead of 50 ms, unless
    // the output ends or time runs out.
    const bool seen = output.find(text) != std::string::npos;
    bool ended = false;
    std::vector<PtyChunk> chunks = ReadChunks(seen ? quiet : kLookAgain, deadline, &ended);
    for (const PtyChunk& chunk : chunks) output += chunk.bytes;
    if (ended || (seen && chunks.empty())) break;
  }
  return output;
}

std::string PseudoTerminal::Written(std::chrono::milliseconds quiet) const {
  std::string bytes;
  for (const PtyChunk& chunk : ReadChunks(quiet)) bytes += chunk.bytes;
  return bytes;
}

std::size_t PseudoTerminal::Unread() const {
  int count = 0;
  return ioctl(controller_, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

bool PseudoTerminal::Signal(int signal) const {
  // A child that has ended but is not yet reaped still takes the signal, and kill succeeds.
  return child_ > 0 && !ended_ && kill(child_, signal) == 0;
}

ChildEnd PseudoTerminal::WaitForEnd(std::chrono::milliseconds deadline) {
  if (ended_) return *ended_;
  if (child_ <= 0) return {};
  const auto until = Clock::now() + deadline;
  for (;;) {
    int status = 0;
    // The child is checked before the clock, so a deadline of zero still looks once.
    pid_t reaped = waitpid(child_, &status, WNOHANG);
    if (reaped == child_) {
      ended_ = WIFEXITED(status) ? ChildEnd{ChildEnd::How::kExited, WEXITSTATUS(status)}
                                 : ChildEnd{ChildEnd::How::kKilled, WTERMSIG(status)};
      return *ended_;
    }
    if (reaped < 0 && errno != EINTR) return {};
    if (Clock::now() >= until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace setupcnv::testing
