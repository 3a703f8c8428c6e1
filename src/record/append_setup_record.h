#pragma once
// The append that follows each conversion: the record goes to the number after
// the last one written, so the run's records follow those already in the file.

#include <chrono>
#include <cstdint>
#include <span>

#include "files/numbered_files.h"
#include "record/setup_record.h"

namespace setupcnv {

// How long a run waits for racesetu.fil while another run holds it.
inline constexpr std::chrono::milliseconds kRaceSetupLockPatience{5000};

// The whole records in open file 3, racesetu.fil, now: counted once the data
// files are open, and again by the append once it holds the file's lock,
// since other runs may have appended in between.
std::int32_t CountSetupRecords(FileTable& files);

// `setup_count` is advanced before the write, so a failed write leaves it one
// ahead; the run ends on that error anyway.
void AppendSetupRecord(FileTable& files, std::int32_t& setup_count,
                       std::span<const std::uint8_t, kRaceSetupRecordLength> record);
inline void AppendSetupRecord(FileTable& files, std::int32_t& setup_count,
                              const RaceSetupRecord& record) {
  AppendSetupRecord(files, setup_count, std::span(record.bytes));
}

// One run's records appended to racesetu.fil (file 3) as one block, under the
// file's lock. The lock is taken just before the first record, so a run that
// waits for its user keeps no other run out; under it the whole records are
// counted again, since another run may have appended since the file was
// opened, and `setup_count` becomes that count. Finish makes the records durable
// and then releases the lock.
//
// The lock is never held while the setup file keeps the run waiting (a FIFO,
// a pipe): what was appended is made durable and the lock let go, and the
// next record takes it again and counts again. Such a run's records may come
// in several blocks, each whole and in order; a regular file never waits, and
// its records come as one block.
class AppendSession {
 public:
  AppendSession(FileTable& files, std::int32_t& setup_count);
  // A session that ends without Finish is cut short by an error: racesetu.fil
  // is closed, which syncs what was written and gives the lock back before the
  // error is shown and waits for a key. A sync that fails then is raised by
  // the error trap's own close of the files.
  ~AppendSession();
  AppendSession(const AppendSession&) = delete;
  AppendSession& operator=(const AppendSession&) = delete;

  // Where the next record may be built, so that Append takes it without a
  // copy (FileTable::RecordPlace); null when it must be built elsewhere.
  std::uint8_t* NextRecordPlace();
  void Append(std::span<const std::uint8_t, kRaceSetupRecordLength> record);
  void Append(const RaceSetupRecord& record) { Append(std::span(record.bytes)); }
  void Finish();

 private:
  void LetGo();

  FileTable& files_;
  std::int32_t& setup_count_;
  bool locked_ = false;
};

}  // namespace setupcnv
