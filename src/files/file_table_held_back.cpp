// What FileTable does differently when its changes are held back
// (held_back.h): files a run would create stand in by /dev/null, and writes
// go no further than the file-size limit would let them.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/dos_name.h"
#include "files/file_table_entry.h"
#include "files/held_back.h"
#include "files/host_errors.h"

namespace setupcnv {

const FileTable::Impl::Created* FileTable::Impl::StandInFor(const std::string& path) const {
  // The look-up matches a name in any letter case, so it would have found the created file.
  const std::string wanted = UpperCase(path);
  const auto found = std::find_if(stand_ins.begin(), stand_ins.end(), [&](const Created& created) {
    return UpperCase(created.path) == wanted;
  });
  return found == stand_ins.end() ? nullptr : &*found;
}

UniqueFd FileTable::Impl::OpenText(const HostMatch& match) const {
  const Created* created = held_back() ? StandInFor(match.path) : nullptr;
  if (created == nullptr) return OpenTextFile(match);
  UniqueFd fd = OpenStandIn({.mode = created->mode, .flags = O_RDONLY});
  // Named as the host would spell the file a run had created.
  if (fd.get() < 0) RaiseHostError(errno, HostCall::kOpen, created->path);
  return fd;
}

void FileTable::Impl::HeldBackRecord(int number, const Transfer& transfer, int length) {
  // The loop of a real write: the host takes part of a write when the limit
  // falls inside it, and the write of the rest then says why.
  int written = 0;
  int reason = 0;
  while (written < length) {
    const ssize_t count = HeldBackWrite(transfer.offset + written, length - written);
    if (count <= 0) {
      reason = count < 0 ? errno : 0;
      break;
    }
    written += static_cast<int>(count);
  }
  if (written == length) return;
  const int failure =
      written == 0 && reason != 0 ? HostErrorNumber(reason, HostCall::kWrite) : error::kDiskFull;
  ErrorContext context = HostContext(PathOf(transfer.entry), reason);
  // A short write closes the file before it is reported, as the run's batch does.
  if (failure == error::kDiskFull) Close(entries[number]);
  RaiseError(failure, std::move(context));
}

}  // namespace setupcnv
