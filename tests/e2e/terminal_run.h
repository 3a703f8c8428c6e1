#pragma once
// setupcnv run in a real terminal (a tmux pane) in a workspace, with what
// tests of such runs keep asking: the prompt shown, the key prompt answered,
// the run still going, and the terminal's mode given back at the end.

#include <memory>
#include <string>
#include <string_view>

#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {

// setupcnv quoted for a shell command line.
std::string SetupcnvCommand();

// Runs `program` (a shell command line) in a new pane in `workspace`, with the
// terminal's mode saved (stty -g) to stty-before before it and to stty-after
// once it has ended, so that a test can tell whether the program gave the
// terminal back. stty-after appears whole, so a test may wait for it to exist.
// Files of an earlier run go first.
std::unique_ptr<TmuxSession> StartIn(const Workspace& workspace, const std::string& program);

// Waits for the prompt for the setup file's name.
void WaitForPrompt(const TmuxSession& tmux);

// Presses `key` at "Hit any key to return to system" once the program waits
// for it. The key prompt discards what was typed during its short pause, as a
// key pressed by accident must not end the wait; a person reads the report first.
void PressKeyAtThePrompt(TmuxSession& tmux, std::string_view key);

// The run has not ended within a short while.
bool StillRunning(const TmuxSession& tmux);

// The run started by StartIn has ended with the terminal in the mode it found.
void ExpectTerminalRestored(const Workspace& workspace);

}  // namespace setupcnv::testing
