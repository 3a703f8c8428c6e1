#pragma once
// What another process is doing, as /proc tells it: for tests that must wait
// until a program has reached a point it shows no sign of on its screen (it
// has started waiting for a key, it is stuck writing to its terminal, it has
// read so much of its input).

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace setupcnv::testing {

// The system call `pid` is blocked in (SYS_write, SYS_poll, ...); nullopt
// while it runs, or when it has gone.
inline std::optional<long> BlockedInSystemCall(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(file >> first) || first.empty() || first == "running") return std::nullopt;
  try {
    return std::stol(first);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Blocked until input comes: in a read, or in a wait for one of several
// descriptors (as a program does that waits for a key or a signal).
inline bool WaitingForInput(pid_t pid) {
  std::optional<long> call = BlockedInSystemCall(pid);
  if (!call) return false;
  switch (*call) {
    case SYS_read:
    case SYS_readv:
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_epoll_pwait:
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
      return true;
    default:
      return false;
  }
}

// One of the counters of /proc/pid/io (e.g. "rchar:"); -1 when that cannot be read.
inline long long IoCounter(pid_t pid, std::string_view name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long long value = -1;
  while (file >> field >> value)
    if (field == name) return value;
  return -1;
}

// The bytes `pid` has read so far, through any call (rchar of /proc/pid/io);
// -1 when that cannot be read.
inline long long BytesRead(pid_t pid) { return IoCounter(pid, "rchar:"); }

// The write calls `pid` has made so far, whatever they wrote (syscw).
inline long long WriteCalls(pid_t pid) { return IoCounter(pid, "syscw:"); }

}  // namespace setupcnv::testing
