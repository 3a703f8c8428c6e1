#pragma once
// The append that follows each conversion: the record goes to the number after
// the last one written, so the run's records follow those already in the file.

#include <cstdint>

#include "files/numbered_files.h"
#include "record/setup_record.h"

namespace setupcnv {

// `setup_count` is advanced before the write, so a failed write leaves it one
// ahead; the run ends on that error anyway.
void AppendSetupRecord(FileTable& files, std::int32_t& setup_count, const RaceSetupRecord& record);

// One run's records appended to racesetu.fil (file 3) as one block, under the
// file's lock. The lock is taken just before the first record, so a run that
// waits for its user keeps no other run out; under it the whole records are
// counted again, since another run may have appended since the file was
// opened, and `setup_count` becomes that count. Finish makes the records durable
// and then releases the lock.
class AppendSession {
 public:
  AppendSession(FileTable& files, std::int32_t& setup_count)
      : files_(files), setup_count_(setup_count) {}
  // A session that ends without Finish is cut short by an error: racesetu.fil
  // is closed, which syncs what was written and gives the lock back before the
  // error is shown and waits for a key. A sync that fails then is raised by
  // the error trap's own close of the files.
  ~AppendSession();
  AppendSession(const AppendSession&) = delete;
  AppendSession& operator=(const AppendSession&) = delete;

  void Append(const RaceSetupRecord& record);
  void Finish();

 private:
  FileTable& files_;
  std::int32_t& setup_count_;
  bool locked_ = false;
};

}  // namespace setupcnv
