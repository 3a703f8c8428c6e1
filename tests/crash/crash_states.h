#pragma once
// Every state of one file that a power cut during a traced run can leave,
// rebuilt from the run's file events. What came before the file's last
// completed sync is durable; of the writes after it, an ordered file system
// keeps any prefix (the last write perhaps torn), a weaker one any subset of
// their 4 KiB blocks.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "crash/file_trace.h"

namespace setupcnv::testing {

enum class CrashModel { kOrderedPrefix, kBlockSubset };

struct CrashState {
  std::string label;  // how the state came about, for reports
  bool exists = true;
  std::string bytes;
  // The length of the file as the run had written it when it last told the
  // world its records were in (hand-off, error line, lock release) at or
  // before the power cut: what the state must hold.
  std::size_t promised = 0;
};

struct TracedFile {
  std::string path;                    // as the trace names it
  std::optional<std::string> initial;  // before the run; nullopt: not there
  // Of records this long (0: not known): a write that carries many of them
  // may also be cut after any one, as well as inside.
  std::size_t record_length = 0;
};

std::vector<CrashState> CrashStates(const std::vector<FileEvent>& events, const TracedFile& file,
                                    CrashModel model);

}  // namespace setupcnv::testing
