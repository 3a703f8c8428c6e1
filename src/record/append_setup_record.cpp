#include "record/append_setup_record.h"

#include "config/data_files.h"

namespace setupcnv {

void AppendSetupRecord(FileTable& files, std::int32_t& setupCount, const RaceSetupRecord& record) {
  ++setupCount;
  files.WriteRecord(file_number::kRaceSetup, setupCount, record.bytes.data(),
                    kRaceSetupRecordLength);
}

}  // namespace setupcnv
