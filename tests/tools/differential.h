#pragma once
// setupchk against the program itself. In one workspace, setupchk runs first
// (it must change nothing in the tree), then a real run without a terminal
// types the same name at its prompt, under the same conditions: the same
// user, umask, limits and locale, and the same program beside it (a FIFO's
// writer, a lock's holder). The records the run appended, the error it stopped
// with and how it ended must be what setupchk said.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/workspace.h"

namespace setupcnv::testing {

struct Outcome {
  std::int64_t records = 0;
  int error = 0;  // 0 when the run converts to the end; 53 when it finds no setup file
  // The exit code when the run ends itself (the fatal end: 255) instead of
  // handing off to the main program.
  std::optional<int> exit_code{};
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// The process limits and the rights that both programs run with.
struct Conditions {
  bool unprivileged = false;  // as the unprivileged user (permission bits apply)
  std::optional<mode_t> umask{};
  std::optional<rlim_t> open_files{};  // RLIMIT_NOFILE
  std::optional<rlim_t> file_size{};   // RLIMIT_FSIZE, in bytes
  std::string locale{};                // LC_ALL, when not empty
};

// A program that runs beside each of the two, started before it and killed
// after it: it returns once the fault it makes is in place, with its pid.
using Beside = std::function<pid_t(const Workspace&)>;

struct Differential {
  std::string typed{};  // at the prompt; the argument to setupchk
  Conditions conditions{};
  Beside beside{};
  // How long setupchk may take at most; a setupchk that reads where a run
  // stops at once is killed then.
  int checker_timeout_seconds = 20;
};

// Both programs' answers, and the checker's own words.
struct Comparison {
  Outcome foreseen;
  Outcome run;
  std::string checker_out;
  double checker_seconds = 0;
  pid_t beside_pid = -1;  // of setupchk's run
};

// Whether both programs can run as the unprivileged user here; the reason when not.
std::optional<std::string> UnprivilegedUnavailable();

// Runs setupchk, then the program, in `workspace`, and expects the same outcome
// from both, setupchk's exit code to match its summary and the tree to be what
// it was before setupchk. `race_setup` is racesetu.fil's path in the workspace.
Comparison ExpectSetupchkForesees(const Workspace& workspace, const Differential& how,
                                  const std::string& race_setup = "racesetu.fil");

// One setup line; three of them joined by DOS line ends.
std::string Line(std::string race_number = " 1");
std::string Dos(const std::vector<std::string>& lines);
std::string ThreeLines();
// A fwconfig.sys of these directories, as WriteConfig writes it.
std::string ConfigBytes(std::string_view root_dir, std::string_view sub_dir);

}  // namespace setupcnv::testing
