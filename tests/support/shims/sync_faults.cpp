// Preloaded (LD_PRELOAD) into a run to make its syncs misbehave, as a failing
// disk or a careless file system would. SYNC_FAULTS in the environment says
// how:
//   EIO, ENOSPC, ...  every fdatasync fails with that errno after doing nothing
//   noop              fdatasync and fsync return success and sync nothing
// Anything else, or no SYNC_FAULTS, leaves the syncs alone.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct NamedErrno {
  const char* name;
  int value;
};

constexpr NamedErrno kErrnos[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}};

const char* Fault() {
  const char* fault = std::getenv("SYNC_FAULTS");
  return fault != nullptr ? fault : "";
}

bool NoOp() { return std::strcmp(Fault(), "noop") == 0; }

int FailingErrno() {
  for (const NamedErrno& named : kErrnos)
    if (std::strcmp(Fault(), named.name) == 0) return named.value;
  return 0;
}

using SyncCall = int (*)(int);

int Real(const char* name, int fd) {
  auto real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
  return real != nullptr ? real(fd) : 0;
}

}  // namespace

// The shim stands in for libc's own calls, so it takes their names.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int fdatasync(int fd) {
  if (NoOp()) return 0;
  if (const int failure = FailingErrno(); failure != 0) {
    errno = failure;
    return -1;
  }
  return Real("fdatasync", fd);
}

// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int fsync(int fd) {
  if (NoOp()) return 0;
  return Real("fsync", fd);
}
