#pragma once
// Programs that run beside setupchk and setupcnv and stand in their way: each
// is a child of the test, returns once its fault is in place, and runs until
// it is killed. A pid of -1: the fault cannot be made here.

#include <sys/types.h>

#include <string>

namespace setupcnv::testing {

// Opens the FIFO at `path` for writing a moment after it starts, as a
// producer that comes late, and writes `text` to it.
pid_t StartLateWriter(const std::string& path, std::string text);

// Holds a write lock on the whole of `path` (a process's lock, so that F_GETLK
// names the holder).
pid_t StartLockHolder(const std::string& path);

// Runs the program at `path` (a copy of a real one), so that the kernel
// refuses to open it for writing.
pid_t StartRunningCopy(const std::string& path);

// Holds a read lease on `path`: another's open for writing breaks it, and is
// refused while it is being broken.
pid_t StartLeaseHolder(const std::string& path);

}  // namespace setupcnv::testing
