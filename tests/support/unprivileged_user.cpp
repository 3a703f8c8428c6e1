/*
 * Gives up root in the calling process, tries that out in a throwaway child, or prefixes a shell
 * command with a launcher.
 */
#include "support/unprivileged_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/tmux_session.h"

namespace setupcnv::testing {

bool BecomeUnprivileged(const char* program) {
  // The user goes last: once setuid succeeds, the process may no longer change its groups.
  if (geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
    return false;
  // access() checks the real user ID, which setuid() from root has changed too.
  return program == nullptr || access(program, X_OK) == 0;
}

bool CanRunUnprivileged(const std::string& program) {
  pid_t child = fork();
  if (child < 0) return false;
  // Only the child loses root; _exit skips the parent's exit handlers and buffered output.
  if (child == 0) _exit(BecomeUnprivileged(program.c_str()) ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string UnprivilegedCommand(const std::string& command) {
  return ShellQuote(BinaryPath("tests/run_unprivileged")) + " " + command;
}

}  // namespace setupcnv::testing
