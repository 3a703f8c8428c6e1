// Signals, in a real terminal: every signal that ends the process gives the
// terminal back first and then ends it; the ones ignored on purpose leave the
// run going; the signal state found at the start is what the main program
// gets, and a signal ignored at the start stays ignored throughout.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer takes these over and ends the process its own way.
constexpr bool kSanitizerOwnsFaults = true;
#else
constexpr bool kSanitizerOwnsFaults = false;
#endif

class SignalsTest : public WorkspaceTest {
 protected:
  // Runs `program` in the workspace with the terminal's mode saved before and
  // after, and no core files.
  std::unique_ptr<TmuxSession> Start(const std::string& program) {
    return StartIn(workspace_, "ulimit -c 0; " + program);
  }

  // The program run with `ignored` and `blocked` (comma-separated numbers).
  static std::string Launched(const std::string& ignored, const std::string& blocked,
                              const std::string& program) {
    return ShellQuote(BinaryPath("tests/e2e/signal_launcher")) + " " + ignored + " " + blocked +
           " " + program;
  }

  // A main program that notes the signals it found ignored and blocked.
  void WriteSignalStateRecorder() const {
    workspace_.Write("flngwrks",
                     "#!/bin/sh\n"
                     // Read by the shell itself: a command it started and waited
                     // for would see the shell with its signals blocked for the wait.
                     "while read -r field value; do\n"
                     "  case $field in SigIgn:|SigBlk:) echo \"$field $value\";; esac\n"
                     "done < /proc/self/status > signal-state.txt\n"
                     "exit 42\n");
    chmod(workspace_.HostPath("flngwrks").c_str(), 0755);
  }

  // The terminal's mode given back, and its keypad out of application mode.
  void ExpectTerminalAndKeypadRestored(const TmuxSession& tmux) {
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalRestored(workspace_));
    EXPECT_FALSE(tmux.Flag("keypad_cursor_flag"));
  }
};

TEST_F(SignalsTest, EverySignalThatEndsTheProcessGivesTheTerminalBackAndEndsIt) {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM,      SIGUSR1,
                              SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM,    SIGPROF,
                              SIGSYS,  SIGTRAP, SIGPWR,   SIGSTKFLT,    SIGIO,
                              SIGABRT, SIGILL,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  if (!kSanitizerOwnsFaults) signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE});
  for (int signal : signals) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(signal) + " " + strsignal(signal));
    auto tmux = Start(SetupcnvCommand());
    WaitForPrompt(*tmux);
    ASSERT_TRUE(tmux->SignalProgram(signal));
    EXPECT_EQ(tmux->WaitForExit(), 128 + signal) << Dump(*tmux);
    ExpectTerminalAndKeypadRestored(*tmux);
  }
}

TEST_F(SignalsTest, SignalsIgnoredOnPurposeLeaveTheRunGoing) {
  workspace_.WriteStandIn();
  auto tmux = Start(SetupcnvCommand());
  WaitForPrompt(*tmux);
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    ASSERT_TRUE(tmux->SignalProgram(signal));
    EXPECT_TRUE(StillRunning(*tmux)) << Dump(*tmux);
  }
  tmux->SendKeys({"Enter"});
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
  ExpectTerminalAndKeypadRestored(*tmux);
}

TEST_F(SignalsTest, FatalReportIntoAClosedPipeEndsWithTheFatalExitCode) {
  // No main program: the run ends fatally, its report going to a pipe that
  // nobody reads any more.
  auto tmux = Start("{ " + SetupcnvCommand() + "; echo $? > code.txt; } | :");
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForExit().has_value()) << Dump(*tmux);
  EXPECT_EQ(workspace_.Read("code.txt"), "255\n");
  ExpectTerminalAndKeypadRestored(*tmux);
}

// SigIgn or SigBlk of a /proc status file, as a bit set.
std::uint64_t StatusMask(const std::string& status, const std::string& field) {
  std::size_t at = status.find(field + ":");
  if (at == std::string::npos) return 0;
  return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

bool Has(std::uint64_t mask, int signal) { return ((mask >> (signal - 1)) & 1) != 0; }

TEST_F(SignalsTest, MainProgramStartsWithTheSignalStateFoundAtTheStart) {
  struct Case {
    std::string name;
    std::vector<int> ignored;
    std::vector<int> blocked;
  };
  const Case cases[] = {
      // The program ignores SIGPIPE and SIGXFSZ itself while it runs.
      {"everything at its default", {}, {}},
      {"some ignored, some blocked", {SIGHUP, SIGUSR1, SIGPIPE, SIGINT}, {SIGUSR2, SIGALRM}},
  };
  auto numbers = [](const std::vector<int>& signals) {
    std::string list;
    for (int signal : signals) list += (list.empty() ? "" : ",") + std::to_string(signal);
    return list.empty() ? std::string("-") : list;
  };
  WriteSignalStateRecorder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ignored = numbers(c.ignored);
    std::string blocked = numbers(c.blocked);

    // The main program started directly, for comparison.
    auto direct = Start(Launched(ignored, blocked, "./flngwrks"));
    ASSERT_EQ(direct->WaitForExit(), kStandInExitCode) << Dump(*direct);
    const std::string expected = workspace_.Read("signal-state.txt");
    for (int signal : c.ignored) EXPECT_TRUE(Has(StatusMask(expected, "SigIgn"), signal));
    for (int signal : c.blocked) EXPECT_TRUE(Has(StatusMask(expected, "SigBlk"), signal));
    std::remove(workspace_.HostPath("signal-state.txt").c_str());

    auto tmux = Start(Launched(ignored, blocked, SetupcnvCommand()));
    WaitForPrompt(*tmux);
    // Ignored at the start, so ignored while the program runs too.
    for (int signal : c.ignored) {
      SCOPED_TRACE(strsignal(signal));
      ASSERT_TRUE(tmux->SignalProgram(signal));
      EXPECT_TRUE(StillRunning(*tmux)) << Dump(*tmux);
    }
    tmux->SendKeys({"Enter"});
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(workspace_.Read("signal-state.txt"), expected);
    ExpectTerminalAndKeypadRestored(*tmux);
  }
}

}  // namespace
}  // namespace setupcnv::testing
