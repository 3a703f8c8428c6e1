#pragma once
// What the ends of the process need to reach: the console and the device it
// shows on, the open files, the command line and environment this program was
// started with, and what the run has to say once the terminal is given back.

#include <string>

#include "files/numbered_files.h"
#include "screen/console.h"

namespace setupcnv {

struct Process {
  Console& console;
  ConsoleDevice& device;  // the console's
  FileTable& files;
  char** argv;  // passed on unchanged to the main program
  char** envp;
  // Lines for standard error that wait for the terminal to be given back.
  std::string held_lines{};
  // The host path of fwconfig.sys when the run found none and created it
  // empty; with no main program either, the directory is not a suite's.
  std::string created_config{};
};

}  // namespace setupcnv
