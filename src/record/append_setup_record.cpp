#include "record/append_setup_record.h"

#include <limits>

#include "config/data_files.h"
#include "errors/run_error.h"

namespace setupcnv {

void AppendSetupRecord(FileTable& files, std::int32_t& setup_count,
                       std::span<const std::uint8_t, kRaceSetupRecordLength> record) {
  // A file of 2^31 - 1 records takes no more: record numbers are 32-bit.
  if (setup_count == std::numeric_limits<std::int32_t>::max()) RaiseError(error::kBadRecordNumber);
  ++setup_count;
  files.WriteRecord(file_number::kRaceSetup, setup_count, record.data(), kRaceSetupRecordLength);
}

// Whole records only: an incomplete tail is written over by the first new
// record. The length is taken in full, so a file past 2 or 4 GiB is counted
// right; only a count that no record number could reach is refused.
std::int32_t CountSetupRecords(FileTable& files) {
  const std::int64_t count = files.FileLength(file_number::kRaceSetup) / kRaceSetupRecordLength;
  if (count > std::numeric_limits<std::int32_t>::max()) RaiseError(error::kBadRecordNumber);
  return static_cast<std::int32_t>(count);
}

AppendSession::AppendSession(FileTable& files, std::int32_t& setup_count)
    : files_(files), setup_count_(setup_count) {
  files_.SetBeforeInputWait([this] { LetGo(); });
}

AppendSession::~AppendSession() {
  files_.SetBeforeInputWait({});
  if (locked_) files_.CloseFileOnError(file_number::kRaceSetup);
}

std::uint8_t* AppendSession::NextRecordPlace() {
  return files_.RecordPlace(kRaceSetupRecordLength);
}

void AppendSession::Append(std::span<const std::uint8_t, kRaceSetupRecordLength> record) {
  if (!locked_) {
    // A file that can never be written is refused before any wait for its lock.
    files_.RequireWritable(file_number::kRaceSetup);
    files_.LockFile(file_number::kRaceSetup, kRaceSetupLockPatience);
    locked_ = true;
    setup_count_ = CountSetupRecords(files_);
  }
  AppendSetupRecord(files_, setup_count_, record);
}

void AppendSession::Finish() { LetGo(); }

void AppendSession::LetGo() {
  if (!locked_) return;
  files_.SyncFile(file_number::kRaceSetup);
  files_.UnlockFile(file_number::kRaceSetup);
  locked_ = false;
}

}  // namespace setupcnv
