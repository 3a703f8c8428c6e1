#pragma once
// What a power cut must never leave in racesetu.fil, checked on the states
// that CrashStates rebuilds, and what must be on the disk whenever the run
// tells the world its records are in.

#include <cstddef>
#include <string>
#include <vector>

#include "crash/crash_states.h"
#include "crash/file_trace.h"

namespace setupcnv::testing {

struct RecordsExpected {
  std::size_t record_length = 253;
  std::string old_records;  // the whole records the file held before the run
  std::string run_records;  // the run's own, in order
};

// One sentence for each state that breaks the rules: the old records, then
// the run's records in order, then at most one torn tail; what was promised
// (CrashState::promised) all there; under the block model, bytes beyond the
// promise that are the run's own or never written (zeros) or the old tail's.
std::vector<std::string> BadStates(const std::vector<CrashState>& states,
                                   const RecordsExpected& expected, CrashModel model,
                                   const std::string& initial);

// One sentence for each point where the run hands off, shows its error line
// or releases the lock while bytes it wrote to `file` are not yet synced, or
// hands off or shows the error while a file it created has no synced entry.
std::vector<std::string> UnsyncedAtSyncPoints(const std::vector<FileEvent>& events,
                                              const TracedFile& file);

}  // namespace setupcnv::testing
