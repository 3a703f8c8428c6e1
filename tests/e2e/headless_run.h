#pragma once
// setupcnv run without a terminal, as a script would run it: in its own
// session (no controlling terminal), keys from a file on standard input, and
// what it writes collected in files of the directory it runs in. Runs may be
// started together and collected later, and one that hangs is killed.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"

namespace setupcnv::testing {

inline constexpr int kTimedOut = -1;

struct HeadlessOptions {
  std::string keys;                    // standard input
  std::vector<std::string> arguments;  // after the program name
  std::string tag = "run";             // names the run's files: run.keys, run.out, run.err
  bool unprivileged = false;           // run as the unprivileged user (BecomeUnprivileged)
  std::chrono::milliseconds timeout{20000};
  std::function<void()> in_child;  // runs in the child just before the program starts
  // A command the program is started under (strace and its options, say),
  // given the program and its arguments after its own.
  std::vector<std::string> run_under;
};

// Options with these keys and nothing else.
inline HeadlessOptions Keys(std::string keys) {
  HeadlessOptions options;
  options.keys = std::move(keys);
  return options;
}

struct HeadlessOutcome {
  int status = kTimedOut;  // exit code, 128 + signal, or kTimedOut (the run was killed)
  std::string out;
  std::string err;
};

class HeadlessRun {
 public:
  // Starts setupcnv in `working_directory` (a host path).
  HeadlessRun(std::string working_directory, HeadlessOptions options)
      : working_(std::move(working_directory)),
        options_(std::move(options)),
        started_(std::chrono::steady_clock::now()) {
    const std::string keys = RunFile(".keys");
    const std::string out = RunFile(".out");
    const std::string err = RunFile(".err");
    WriteFile(keys, options_.keys);
    const std::string program = BinaryPath("setupcnv");
    std::vector<std::string> arguments = options_.run_under;
    arguments.push_back(program);
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int in = open(keys.c_str(), O_RDONLY);
      int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(in, 0);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      for (int fd : {in, out_fd, err_fd})
        if (fd > 2) close(fd);  // only the copies on 0-2 reach the program
      if (options_.unprivileged && !BecomeUnprivileged(program.c_str()))
        _exit(kNotRunnableUnprivileged);
      if (chdir(working_.c_str()) != 0) _exit(126);
      if (options_.in_child) options_.in_child();
      std::vector<char*> argv;
      argv.reserve(arguments.size() + 1);
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(arguments.front().c_str(), argv.data());
      _exit(127);
    }
  }
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;
  ~HeadlessRun() {
    if (pid_ > 0) Finish();
  }

  pid_t pid() const { return pid_; }

  // Waits for the run to end (killing it at its time-out) and collects it.
  HeadlessOutcome Finish() {
    bool timed_out = false;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() - started_ > options_.timeout) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    HeadlessOutcome outcome;
    if (!timed_out)
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(RunFile(".out"));
    outcome.err = ReadFile(RunFile(".err"));
    return outcome;
  }

 private:
  // The run's file with this extension, named by its tag.
  std::string RunFile(std::string_view extension) const {
    return working_ + "/" + options_.tag + std::string(extension);
  }

  std::string working_;
  HeadlessOptions options_;
  std::chrono::steady_clock::time_point started_;
  pid_t pid_ = -1;
};

// One run in `directory` itself, waited for.
inline HeadlessOutcome RunHeadless(const ScratchDirectory& directory, HeadlessOptions options) {
  HeadlessRun run(directory.path(), std::move(options));
  return run.Finish();
}

}  // namespace setupcnv::testing
