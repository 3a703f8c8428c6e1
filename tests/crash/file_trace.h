#pragma once
// A run's file-system calls as strace records them (-f -y -xx), reduced to
// what a power cut cares about: the bytes written to each file at their
// offsets, the syncs that made them durable, and the points where the run
// tells the world its records are in (the hand-off, the error line, the
// lock's release).

#include <cstdint>
#include <string>
#include <vector>

namespace setupcnv::testing {

struct FileEvent {
  enum class Kind {
    kWrite,          // `bytes` at `offset` of `path`
    kSync,           // fsync or fdatasync of `path` (a file or a directory) that succeeded
    kCreate,         // `path` was created by an open
    kHandOff,        // execve of the main program: nothing after it is the run's
    kErrorLine,      // the error trap's line written to standard error
    kLockRelease,    // an unlock or close of `path`, or an unlink beside it
    kUnknownChange,  // a call that changes `path` in a way the model does not know
  };
  Kind kind;
  std::string path;
  std::int64_t offset = 0;
  std::string bytes;
  std::string call;  // the traced call's name, for reports
};

// Whether the run, at `event`, tells the world that what it wrote to `path`
// is in: it hands off, shows its error line, or releases the lock (an unlock
// or close of `path`, an unlink of a file beside it).
bool IsSyncPoint(const FileEvent& event, const std::string& path);

// The strace command line (before the program) that records what ParseFileTrace reads.
std::vector<std::string> TraceArguments(const std::string& trace_file);

// The events of `trace` (strace's output), in order. Positions are followed
// per descriptor (open, lseek, read, write), so writes of any size and kind
// (write, pwrite64, writev) land at their real offsets.
std::vector<FileEvent> ParseFileTrace(const std::string& trace);

}  // namespace setupcnv::testing
