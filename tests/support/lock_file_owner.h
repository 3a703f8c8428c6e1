#pragma once
// What a lock file names as its owner, "host pid": this machine's name, and a
// pid that no process has any more, for a lock file whose owner has gone.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace setupcnv::testing {

inline std::string ThisHost() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// A child's pid, once it has been reaped.
inline pid_t EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace setupcnv::testing
