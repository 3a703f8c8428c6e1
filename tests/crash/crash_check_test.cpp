// The checker itself, on made-up traces of runs that go wrong in the ways a
// power cut shows: each fault must be named, and a sound run must pass.

#include "crash/crash_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crash/crash_states.h"
#include "crash/file_trace.h"

namespace setupcnv::testing {
namespace {

using Kind = FileEvent::Kind;

constexpr std::size_t kRecord = 253;
const std::string kPath = "/data/racesetu.fil";

// Records count from 0: Write(2, 'C') puts 253 bytes of C at offset 506, just past the two old
// records.
FileEvent Write(std::size_t record, char fill) {
  return {Kind::kWrite, kPath, static_cast<std::int64_t>(record * kRecord),
          std::string(kRecord, fill), "write"};
}
FileEvent Sync(const std::string& path = kPath) { return {Kind::kSync, path, 0, {}, "fdatasync"}; }
// The path is that of the program started, not of the data file; a hand-off is a sync point
// whatever its path.
FileEvent HandOff() { return {Kind::kHandOff, "/work/flngwrks", 0, {}, "execve"}; }
FileEvent Release() { return {Kind::kLockRelease, kPath, 0, {}, "close"}; }
FileEvent Create() { return {Kind::kCreate, kPath, 0, {}, "openat"}; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(CrashCheckTest, NamesEachFaultAndPassesTheSoundRun) {
  const std::string old_records = std::string(kRecord, 'A') + std::string(kRecord, 'B');
  const std::string run_records = std::string(kRecord, 'C') + std::string(kRecord, 'D');
  struct Case {
    const char* name;
    // When false, there are no old records: the run writes from record 0 and the expected image is
    // C and D alone.
    bool file_there;
    std::vector<FileEvent> events;
    const char* unsynced;  // part of the sync-point report, or "" for none
    // When the hand-off comes before the sync, 1012 bytes are promised while the disk may still
    // hold only the 506 old ones, so both models report lacking records.
    const char* ordered;   // part of the ordered model's report, or ""
    const char* blocks;    // part of the block model's report, or ""
  };
  // All four records end at byte 1012, inside the first 4096-byte block, so the block model keeps
  // both new records or neither. That is why writing D first passes there, while the ordered model
  // finds zeros at byte 506, where C belongs.
  const Case cases[] = {
      {"sound", true, {Write(2, 'C'), Write(3, 'D'), Sync(), HandOff()}, "", "", ""},
      {"new file, sound",
       false,
       {Create(), Sync(), Sync("/data"), Write(0, 'C'), Write(1, 'D'), Sync(), HandOff()},
       "",
       "",
       ""},
      // A hole before a record is a state only a weaker file system may leave.
      {"second record first",
       true,
       {Write(3, 'D'), Write(2, 'C'), Sync(), HandOff()},
       "",
       "a whole record differs",
       ""},
      {"over an old record",
       true,
       {Write(1, 'C'), Write(2, 'D'), Sync(), HandOff()},
       "",
       "an old record is lost or changed",
       "an old record is lost or changed"},
      {"handed off before the sync",
       true,
       {Write(2, 'C'), Write(3, 'D'), HandOff(), Sync()},
       "at the hand-off, 506 bytes written since the last sync",
       "lacks records written before the run said they were in",
       "lacks records written before the run said they were in"},
      {"lock released before the sync",
       true,
       {Write(2, 'C'), Write(3, 'D'), Release(), Sync(), HandOff()},
       "at a lock release (close), 506 bytes",
       "lacks records",
       "lacks records"},
      {"new file's entry never synced",
       false,
       {Create(), Sync(), Write(0, 'C'), Write(1, 'D'), Sync(), HandOff()},
       "the new file's entry is not synced",
       "the file is gone",
       "the file is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record length stays 0 here, so these 253-byte writes are torn after 1 byte and after
    // 126, not at record ends.
    const TracedFile file{kPath, c.file_there ? std::optional(old_records) : std::nullopt};
    RecordsExpected expected;
    expected.record_length = kRecord;
    expected.old_records = c.file_there ? old_records : "";
    expected.run_records = run_records;
    // An empty part demands an empty report; any other need only occur somewhere in it, since
    // several states can break the same rule.
    const auto expect_report = [](const std::string& report, const char* part) {
      if (*part == '\0') {
        EXPECT_EQ(report, "");
      } else {
        EXPECT_NE(report.find(part), std::string::npos) << report;
      }
    };
    expect_report(Joined(UnsyncedAtSyncPoints(c.events, file)), c.unsynced);
    for (CrashModel model : {CrashModel::kOrderedPrefix, CrashModel::kBlockSubset}) {
      // States must be judged under the model that built them: a hole of zeros that the block
      // check accepts is a fault under the ordered one.
      const std::string report = Joined(BadStates(CrashStates(c.events, file, model), expected,
                                                  model, file.initial.value_or("")));
      expect_report(report, model == CrashModel::kOrderedPrefix ? c.ordered : c.blocks);
    }
  }
}

}  // namespace
}  // namespace setupcnv::testing
