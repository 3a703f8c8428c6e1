#pragma once
// Finding a DOS name on a host whose names are case-sensitive and long.
//
// Each component is matched in its directory: an entry whose name equals it
// ignoring case wins; otherwise one whose own 8.3 short form equals it and
// whose characters past that short form are letters and digits only, so that
// a backup (SETUP.TXT~, SETUP.TXT#) is never taken for the file. Among
// several, the caller's exact spelling goes first, then byte order. The part
// of a name that stands for the working directory is the working directory
// itself, never a look-alike.

#include <string>
#include <string_view>

#include "files/dos_name.h"

namespace setupcnv {

struct HostMatch {
  enum Result { kFound, kMissingFile, kMissingDirectory };
  Result result = kMissingDirectory;
  // kFound: the host path of the entry. kMissingFile: where to create the
  // file, in the caller's spelling (racesetu.fil stays racesetu.fil).
  // kMissingDirectory: the host path as far as it was found, and the rest in
  // the caller's spelling, to say where the directory was looked for.
  std::string path;
};

// A name normalised against the working directory, and the host path that
// its working-directory part stands for (empty when there is none).
struct HostName {
  DosName dos;
  std::string working_directory;
};

// Raises error::kBadFileNameOrNumber, error::kBadFileName or
// error::kDeviceUnavailable as the name rules say (ParseDosName).
HostName ParseHostName(std::string_view name);

// A name as a file statement takes it. A name the rules refuse has no host
// path to show, so its error (as ParseHostName's) names it as given.
HostName ParseFileName(std::string_view name);

// How the last component may be matched. A file the program writes, or
// starts, must be the file of that name in some letter case: a look-alike
// would be written over or run in its place.
enum class FileMatch { kShortFormToo, kLetterCaseOnly };

// Normalises `name` first, raising what ParseHostName raises.
HostMatch FindOnHost(std::string_view name, FileMatch file_match = FileMatch::kShortFormToo);
HostMatch FindOnHost(const HostName& name, FileMatch file_match = FileMatch::kShortFormToo);

// `name` found as a file statement finds it: a directory on the way that is
// not there raises error::kPathNotFound, naming the host path where it was looked for.
HostMatch FindFile(const HostName& name, FileMatch file_match);

// `working_directory` is the host path that `name`'s working-directory part
// stands for.
HostMatch FindOnHost(const DosName& name, std::string_view working_directory,
                     FileMatch file_match = FileMatch::kShortFormToo);

// The host path of the main program `name`: the name completed with ".EXE"
// when it has no extension, found in any letter case and never by its short
// form, which would start a look-alike such as flngwrks.exe~. For a name so
// completed, a host file of the bare name serves too, as Linux programs carry
// no extension. Raises error::kFileNotFound when neither is there, and
// error::kBadFileMode for a name given with an extension other than .EXE or
// .COM (a final dot is let through).
std::string FindProgram(std::string_view name);

}  // namespace setupcnv
