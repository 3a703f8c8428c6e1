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

ssize_t FileTable::Impl::Write(const OpenFileEntry& entry, const std::uint8_t* bytes,
                               std::size_t count, off_t offset) const {
  if (held_back()) return HeldBackWrite(offset, count);
  return write(entry.fd.get(), bytes, count);
}

}  // namespace setupcnv
