/*
 * Brackets a command run in a tmux pane with two terminal-mode snapshots in the workspace, which
 * the last check compares once the second exists; the waits in between poll the pane.
 */
#include "e2e/terminal_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "support/process_state.h"

namespace setupcnv::testing {

std::string SetupcnvCommand() { return ShellQuote(BinaryPath("setupcnv")); }

std::unique_ptr<TmuxSession> StartIn(const Workspace& workspace, const std::string& program) {
  // A leftover stty-after would satisfy the wait in ExpectTerminalRestored at once, with an
  // earlier run's mode.
  std::remove(workspace.HostPath("stty-before").c_str());
  std::remove(workspace.HostPath("stty-after").c_str());
  TmuxOptions options;
  options.working_directory = workspace.path();
  // The status is kept before the second stty overwrites $?, so the pane exits with the program's
  // own.
  return std::make_unique<TmuxSession>("stty -g > stty-before; " + program + "; status=$?; " +
                                           WriteWhole("stty -g", "stty-after") + "; exit $status",
                                       options);
}

void WaitForPrompt(const TmuxSession& tmux) {
  // A failed ASSERT leaves just this helper; the calling test goes on.
  ASSERT_TRUE(tmux.WaitForText("Enter name of file to convert")) << Dump(tmux);
}

void PressKeyAtThePrompt(TmuxSession& tmux, std::string_view key) {
  ASSERT_TRUE(tmux.WaitForText("Hit any key to return to system")) << Dump(tmux);
  // The pause is over once the program waits for input; a key typed before
  // then would be discarded.
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    // Asked anew at each poll; 0 counts as not ready.
    pid_t program = tmux.ProgramPid();
    return program != 0 && WaitingForInput(program);
  })) << Dump(tmux);
  tmux.SendKeys({key});
}

bool StillRunning(const TmuxSession& tmux) {
  // A run still going costs the whole 300 ms.
  return !tmux.WaitForExit(std::chrono::milliseconds(300)).has_value();
}

void ExpectTerminalRestored(const Workspace& workspace) {
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return workspace.Exists("stty-after"); }));
  EXPECT_EQ(workspace.Read("stty-after"), workspace.Read("stty-before"));
}

}  // namespace setupcnv::testing
