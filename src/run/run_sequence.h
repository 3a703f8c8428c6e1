#pragma once
// The conversion run from the first screen to the closing of all files: every
// setup line becomes one race set-up record appended to racesetu.fil.

#include <string>

#include "files/numbered_files.h"
#include "screen/console.h"

namespace setupcnv {

// Paints the screen, reads the configuration, asks for the setup file and
// converts it; closes all files and clears the screen at the end. The hand-off
// that follows is the caller's. Failures are raised as run-time errors.
// `created_config` is given fwconfig.sys's host path when the run found none
// and created it, for the message of a run started outside a suite.
void RunSequence(Console& console, FileTable& files, std::string& created_config);

}  // namespace setupcnv
