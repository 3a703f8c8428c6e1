#pragma once
// The file layer's calls in the form that changes nothing: what a run would
// create, lock or write is tried so that it fails as the real call would, and
// nothing on the host is created, locked or written. setupchk runs the run's
// own code over these.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/host_file.h"

namespace setupcnv {

// Raises what creating `path` (O_CREAT, following links as the open would)
// raises, without creating it. The creation's descriptors are taken and given
// back as the run takes them, so a full descriptor table fails here as it
// fails a run. Returns the mode the new file would have under the umask.
mode_t CheckCreate(const std::string& path);

// A descriptor on /dev/null in the place of a file that a run would have
// created, opened with `flags` when a file of `mode` created by this user
// would let it be (errno EACCES and -1 otherwise). It keeps the descriptor
// count a run would have and reads as the empty file.
struct StandIn {
  mode_t mode;
  int flags;
};
UniqueFd OpenStandIn(StandIn stand_in);

// The status the file a run would create at `path` with `mode` would have:
// this user's, in the directory's group when that is setgid.
struct stat CreatedStatus(const std::string& path, mode_t mode);

// Whether another program holds a lock that a run's lock on `fd` would wait
// for: raises 70 saying whose it is, as a run would after waiting for it.
void CheckLockFree(int fd, bool for_writing);

// How much of a write of `length` bytes at `offset` the host would take under
// the process's file-size limit; -1 with errno EFBIG when none of it.
ssize_t HeldBackWrite(off_t offset, std::size_t length);

}  // namespace setupcnv
