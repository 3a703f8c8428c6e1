/*
 * Judges what a power cut could leave of the file, and the order of the run's own events,
 * returning faults as sentences and nothing for a pass. BadStates compares each state with an
 * image, the old records followed by the run's: first the old records, then the promised length,
 * and only then what the crash model allows beyond them. UnsyncedAtSyncPoints needs no rebuilt
 * states; it goes through the events once, in order, tracking what the file and its directory
 * still have unsynced.
 */
#include "crash/crash_check.h"

#include <algorithm>

namespace setupcnv::testing {
namespace {

using Kind = FileEvent::Kind;

std::string Describe(const CrashState& state, const std::string& fault) {
  return state.label + " (" + std::to_string(state.bytes.size()) + " bytes): " + fault;
}

// The first offset below `length` where `bytes` and `wanted` differ, or `length`.
std::size_t FirstDifference(const std::string& bytes, const std::string& wanted,
                            std::size_t length) {
  // Running out of either string counts as a difference: 253 bytes against 506, with a `length` of
  // 506, give 253. Callers take `length` itself as a full match.
  for (std::size_t k = 0; k < length; ++k)
    if (k >= bytes.size() || k >= wanted.size() || bytes[k] != wanted[k]) return k;
  return length;
}

std::string CheckOrdered(const CrashState& state, const std::string& image,
                         const RecordsExpected& expected) {
  // Rounds down to whole records: 600 bytes at 253 each give 506, and the 94 left over pass as a
  // torn tail whatever they hold. The record length must not be zero.
  const std::size_t whole = state.bytes.size() / expected.record_length * expected.record_length;
  if (whole > image.size()) return "more whole records than the old and the run's together";
  if (const std::size_t at = FirstDifference(state.bytes, image, whole); at != whole)
    return "a whole record differs from the old and the run's records at byte " +
           std::to_string(at);
  return {};
}

std::string CheckBlocks(const CrashState& state, const std::string& image,
                        const std::string& initial) {
  for (std::size_t k = 0; k < state.bytes.size(); ++k) {
    const char byte = state.bytes[k];
    const bool run_or_old = k < image.size() && byte == image[k];
    const bool old_tail = k < initial.size() && byte == initial[k];
    // Zeros pass here at any offset. Below the promised length BadStates has already refused them,
    // unless the image has a zero there too.
    if (!run_or_old && !old_tail && byte != '\0')
      return "byte " + std::to_string(k) + " is neither the run's, the old file's nor unwritten";
  }
  return {};
}

}  // namespace

std::vector<std::string> BadStates(const std::vector<CrashState>& states,
                                   const RecordsExpected& expected, CrashModel model,
                                   const std::string& initial) {
  const std::string image = expected.old_records + expected.run_records;
  std::vector<std::string> bad;
  for (const CrashState& state : states) {
    std::string fault;
    if (!state.exists) {
      // A missing file is accepted while nothing was promised, as when a cut comes before a new
      // file's entry is synced.
      if (state.promised > 0) fault = "the file is gone, with records the run said were in";
    } else if (state.bytes.size() < expected.old_records.size() ||
               FirstDifference(state.bytes, image, expected.old_records.size()) !=
                   expected.old_records.size()) {
      fault = "an old record is lost or changed";
    } else if (state.bytes.size() < state.promised ||
               FirstDifference(state.bytes, image, state.promised) != state.promised) {
      fault = "it lacks records written before the run said they were in (" +
              std::to_string(state.promised) + " bytes)";
    } else {
      fault = model == CrashModel::kOrderedPrefix ? CheckOrdered(state, image, expected)
                                                  : CheckBlocks(state, image, initial);
    }
    if (!fault.empty()) bad.push_back(Describe(state, fault));
  }
  return bad;
}

std::vector<std::string> UnsyncedAtSyncPoints(const std::vector<FileEvent>& events,
                                              const TracedFile& file) {
  const std::string directory = file.path.substr(0, file.path.rfind('/'));
  std::vector<std::string> unsynced;
  std::size_t written_since_sync = 0;
  bool entry_unsynced = false;
  for (const FileEvent& event : events) {
    if (event.path == file.path && event.kind == Kind::kWrite)
      written_since_sync += event.bytes.size();
    if (event.path == file.path && event.kind == Kind::kSync) written_since_sync = 0;
    // An open with O_CREAT is traced as kCreate even if the file was already there, so
    // `file.initial` decides whether the entry is new.
    if (event.path == file.path && event.kind == Kind::kCreate && !file.initial)
      entry_unsynced = true;
    if (event.path == directory && event.kind == Kind::kSync) entry_unsynced = false;
    if (event.kind == Kind::kUnknownChange && event.path == file.path)
      unsynced.push_back(event.call + " changes the file in a way the model does not follow");
    if (!IsSyncPoint(event, file.path)) continue;
    const bool tells = event.kind == Kind::kHandOff || event.kind == Kind::kErrorLine;
    const std::string where = event.kind == Kind::kHandOff ? "the hand-off"
                              : event.kind == Kind::kErrorLine
                                  ? "the error line"
                                  : "a lock release (" + event.call + ")";
    // Reporting does not clear the count: unsynced bytes are named again at each later sync point
    // until the file is synced.
    if (written_since_sync > 0)
      unsynced.push_back("at " + where + ", " + std::to_string(written_since_sync) +
                         " bytes written since the last sync");
    if (tells && entry_unsynced)
      unsynced.push_back("at " + where + ", the new file's entry is not synced");
  }
  return unsynced;
}

}  // namespace setupcnv::testing
