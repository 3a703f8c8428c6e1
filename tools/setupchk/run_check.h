#pragma once
// setupchk's whole check: every stage of a run foreseen in the order a run
// goes through them (the configuration, the data files, the typed name, the
// setup file and its lines), the findings of each said once, and a summary
// that is the run's outcome: the records it would append and the error it
// would stop with.

#include <functional>
#include <optional>
#include <string>

namespace setupcnv {

struct CheckOptions {
  std::string setup_file;             // as typed at the prompt, unescaped; empty is SETUP.TXT
  std::optional<std::string> config;  // a host file that stands in for fwconfig.sys
  bool strict = false;                // a warning fails the check too
  bool quiet = false;                 // the summary alone
  // Lines read from this open descriptor (standard input, say) instead of the
  // file the typed name opens; `setup_file` then only names it in the report.
  std::optional<int> setup_descriptor;
};

inline constexpr int kCheckClean = 0;
inline constexpr int kCheckRunWouldStop = 1;
inline constexpr int kCheckTrouble = 2;

// Where the check's words go, each without its line end. Every name in them is
// shown already, as every message shows a name.
struct CheckSinks {
  std::function<void(const std::string&)> report;  // each line of the report
  std::function<void(const std::string&)>
      trouble;  // each message of trouble, to follow "setupchk: "
};

// Returns the exit code: 0 when a run would convert without an error, 1 when
// it would stop with one (or, strict, a warning was found), 2 for a
// configuration that cannot be read or a setup file that is not there (a run
// would then convert nothing).
int CheckRun(const CheckOptions& options, const CheckSinks& sinks);

}  // namespace setupcnv
