#pragma once
// Why the main program could not be started after the point of no return, in
// one line for a run without a display: its host path, the host's reason, and
// for a script the interpreter its #! line names, the usual culprit.

#include <string>

namespace setupcnv {

// "/x/flngwrks: cannot be started (No such file or directory: its #!
// interpreter /usr/bin/nope is missing)", ending in a line feed. `reason` is
// execve's errno.
std::string ExecFailureLine(const std::string& path, int reason);

}  // namespace setupcnv
