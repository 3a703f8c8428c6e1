// setupcnv: appends one race set-up record per line of a setup text file to
// the suite's racesetu.fil, then becomes the suite's main program.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/numbered_files.h"
#include "process/error_trap.h"
#include "process/process.h"
#include "process/process_end.h"
#include "run/lock_wait_view.h"
#include "run/run_sequence.h"
#include "screen/console.h"
#include "screen/terminal/terminal_device.h"

namespace {

// A descriptor among 0, 1 and 2 that the program was started without would be
// the next one opened: a data file would take the reports meant for standard
// output, a pipe would be read as the keyboard. /dev/null holds each place.
void HoldStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = open("/dev/null", O_RDWR);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

}  // namespace

int main(int /*argc*/, char** argv, char** envp) {
  using namespace setupcnv;
  HoldStandardDescriptors();
  auto device = OpenTerminalDevice(&SignalEnd);
  Console console(*device);
  FileTable files;
  files.SetFlush([&] { device->Flush(console); });
  files.SetKeepAnswering([&] { device->KeepAnswering(console); });
  LockWaitView lock_wait(console, *device);
  files.SetLockWaitObserver(&lock_wait);
  // The records of every progress line the screen shows are in the file, and
  // those converted when a signal ends the run are written before it dies.
  device->SetBeforeRefresh([&] { files.WriteBatch(); });
  device->SetBeforeSignalEnd([&] { files.WriteBatchUnreported(); });
  Process process{console, *device, files, argv, envp};
  RunUnderErrorTrap(process, [&] { RunSequence(console, files, process.created_config); });
}
