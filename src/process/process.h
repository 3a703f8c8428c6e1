#pragma once
// What the ends of the process need to reach: the console and the device it
// shows on, the open files, and the command line and environment this program
// was started with.

#include "files/numbered_files.h"
#include "screen/console.h"

namespace setupcnv {

struct Process {
  Console& console;
  ConsoleDevice& device;  // the console's
  FileTable& files;
  char** argv;  // passed on unchanged to the main program
  char** envp;
};

}  // namespace setupcnv
