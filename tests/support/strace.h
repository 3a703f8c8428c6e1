#pragma once
// strace, for tests that read a run's system calls.

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace setupcnv::testing {

// strace from PATH, or nothing when it is not installed.
inline std::optional<std::string> FindStrace() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// strace as a test can use it: its path, or why the test must skip (not
// installed, or not allowed to trace here).
struct UsableStrace {
  std::optional<std::string> path;
  std::string why_not;
};

inline UsableStrace FindUsableStrace() {
  const std::optional<std::string> strace = FindStrace();
  if (!strace) return {std::nullopt, "strace is not installed (tools/deps.sh test installs it)"};
  if (std::system((*strace + " -o /dev/null true").c_str()) != 0)
    return {std::nullopt, "strace cannot trace a program here (ptrace refused)"};
  return {strace, ""};
}

}  // namespace setupcnv::testing
