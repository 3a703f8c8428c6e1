#pragma once
// Why the host refuses this user a data file, said so that the people who
// share a data directory can put it right: who owns the file (or the
// directory a new file goes in), its mode, and who is asking. The mode bits
// are the creator's choice, made by their umask; the program never widens
// them, so the words say how a directory is set up for a group instead.

#include <string>

#include "errors/run_error.h"

namespace setupcnv {

// What was refused on a path.
enum class Refused {
  kWrite,         // writing an existing file (it opened for reading only)
  kReadAndWrite,  // opening an existing file at all
  kCreate,        // making a new file in the directory that holds it
};

// The context of error::kPathFileAccessError for `refused` on `path`, whose
// errno was `errno_value` (0 when the refusal is the program's own). When the
// mode explains it: "racesetu.fil is owned by al:al, mode 0644, and you are
// bo: not writable", then how a data directory is shared. Otherwise the host's
// own reason (strerror's text), or `otherwise` for an errno of 0: an
// attribute, a read-only file system or a security policy refuses whatever
// the mode says.
ErrorContext RefusalContext(const std::string& path, Refused refused, int errno_value,
                            const std::string& otherwise = "");

}  // namespace setupcnv
