#include "record/append_setup_record.h"

#include <limits>

#include "config/data_files.h"
#include "config/read_config.h"
#include "errors/run_error.h"

namespace setupcnv {

void AppendSetupRecord(FileTable& files, std::int32_t& setup_count, const RaceSetupRecord& record) {
  // A file of 2^31 - 1 records takes no more: record numbers are 32-bit.
  if (setup_count == std::numeric_limits<std::int32_t>::max()) RaiseError(error::kBadRecordNumber);
  ++setup_count;
  files.WriteRecord(file_number::kRaceSetup, setup_count, record.bytes.data(),
                    kRaceSetupRecordLength);
}

AppendSession::~AppendSession() {
  if (locked_) files_.CloseFileOnError(file_number::kRaceSetup);
}

void AppendSession::Append(const RaceSetupRecord& record) {
  if (!locked_) {
    files_.LockFile(file_number::kRaceSetup, kRaceSetupLockPatience);
    locked_ = true;
    setup_count_ = CountSetupRecords(files_);
  }
  AppendSetupRecord(files_, setup_count_, record);
}

void AppendSession::Finish() {
  if (!locked_) return;
  files_.SyncFile(file_number::kRaceSetup);
  files_.UnlockFile(file_number::kRaceSetup);
  locked_ = false;
}

}  // namespace setupcnv
