#pragma once
// What a run's opening of a record file would come to, found without opening
// it for writing and without creating it. A run creates a missing record file
// empty, opens it for reading and writing, or else for writing only, or else
// for reading only; here the host is only asked what it would allow.

#include <cstdint>
#include <string>
#include <string_view>

namespace setupcnv {

struct RecordFileProbe {
  std::string host_path;
  bool exists = true;  // false: a run would create it, empty
  bool readable = true;
  bool writable = true;
  int write_refusal = 0;  // the error a record write would raise when not writable
  std::int64_t length = 0;
};

// `name` as a run gives it to its open (fwconfig.sys, DataDir and a data file's
// name); raises the error that open would raise.
RecordFileProbe ProbeRecordFile(std::string_view name);

}  // namespace setupcnv
