// setupcnv: appends one race set-up record per line of a setup text file to
// the suite's racesetu.fil, then becomes the suite's main program.

#include "files/numbered_files.h"
#include "process/error_trap.h"
#include "process/process.h"
#include "run/run_sequence.h"
#include "screen/console.h"
#include "screen/terminal/terminal_device.h"

int main(int /*argc*/, char** argv, char** envp) {
  using namespace setupcnv;
  auto device = OpenTerminalDevice();
  Console console(*device);
  FileTable files;
  files.SetBeforeWait([&] { device->Flush(console); });
  Process process{console, files, argv, envp};
  RunUnderErrorTrap(process, [&] { RunSequence(console, files); });
}
