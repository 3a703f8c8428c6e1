#include "record/append_setup_record.h"

#include "config/data_files.h"

namespace setupcnv {

void AppendSetupRecord(FileTable& files, std::int32_t& setup_count, const RaceSetupRecord& record) {
  ++setup_count;
  files.WriteRecord(file_number::kRaceSetup, setup_count, record.bytes.data(),
                    kRaceSetupRecordLength);
}

}  // namespace setupcnv
