// Preloaded into a program under test, makes it run as on a file system that
// keeps no locks (NFS without its lock daemon): every fcntl lock command fails
// with ENOLCK, and every other command goes through.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

bool IsLockCommand(int command) {
  switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
      return true;
    default:
      return false;
  }
}

using Fcntl = int (*)(int, int, ...);

Fcntl Real(const char* name) { return reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name)); }

int Forward(Fcntl real, int fd, int command, void* argument) {
  if (IsLockCommand(command)) {
    errno = ENOLCK;
    return -1;
  }
  // Every command's argument, an int or a pointer, fits a pointer's width.
  return real(fd, command, argument);
}

void* Argument(va_list arguments) { return va_arg(arguments, void*); }

}  // namespace

extern "C" {

// The C library names its parameters with reserved names, which this program may not use.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = Argument(arguments);
  va_end(arguments);
  static const Fcntl kReal = Real("fcntl");
  return Forward(kReal, fd, command, argument);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = Argument(arguments);
  va_end(arguments);
  static const Fcntl kReal = Real("fcntl64");
  return Forward(kReal != nullptr ? kReal : Real("fcntl"), fd, command, argument);
}

}  // extern "C"
