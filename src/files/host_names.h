#pragma once
// Finding a DOS name on a host whose names are case-sensitive and long.
//
// Each component is matched in its directory: an entry whose name equals it
// ignoring the case of a-z wins; otherwise one whose own 8.3 short form equals
// it and whose characters past that short form are letters and digits only,
// so that a backup (SETUP.TXT~, SETUP.TXT#) is never taken for the file. An
// entry is read both as its bytes and as its characters in the host's
// encoding, so that the typed CAF\x82.TXT (code page 437) finds the UTF-8
// café.txt a user sees. Among several of one kind, a match by the bytes goes
// first, then the caller's exact spelling, then byte order. The part of a name
// that stands for the working directory is the working directory itself,
// never a look-alike.

#include <string>
#include <string_view>

#include "charset/host_encoding.h"
#include "errors/run_error.h"
#include "files/dos_name.h"

namespace setupcnv {

struct HostMatch {
  enum Result { kFound, kMissingFile, kMissingDirectory };
  Result result = kMissingDirectory;
  // kFound: the host path of the entry. kMissingFile: where to create the
  // file, in the caller's spelling (racesetu.fil stays racesetu.fil).
  // kMissingDirectory: the host path as far as it was found, and the rest in
  // the caller's spelling, to say where the directory was looked for. The
  // caller's spelling is written in the host's encoding where it has a form.
  std::string path;
  // A name with a character that has no form in the host's encoding (one
  // that has characters from 0x80 up: not the C locale's ASCII) was looked for
  // by its bytes alone: that character, said for a message.
  std::string unmapped;
};

// A name normalised against the working directory, and the host it is found
// on: the path that its working-directory part stands for (empty when there
// is none) and the encoding of the host's names.
struct HostName {
  DosName dos;
  std::string working_directory;
  const HostEncoding* encoding = &HostEncoding::OfEnvironment();
};

// `name` as a file statement takes it, against the working directory. A name
// the rules refuse has no host path to show, so its error
// (error::kBadFileNameOrNumber, kBadFileName or kDeviceUnavailable) names it as
// given.
HostName ParseHostName(std::string_view name);

// How the last component may be matched. A file the program writes, or
// starts, must be the file of that name in some letter case: a look-alike
// would be written over or run in its place.
enum class FileMatch { kShortFormToo, kLetterCaseOnly };

// Where `name` is on the host, or how far it was found.
HostMatch FindOnHost(const HostName& name, FileMatch file_match);

// `name` as a file statement's open finds it: a directory on the way that is
// not there raises error::kPathNotFound, naming the host path where it was
// looked for.
HostMatch FindFileToOpen(const HostName& name, FileMatch file_match);

// The context of an error for a name that was not found: the host path where
// it was looked for, and why it was not there.
ErrorContext NotFoundContext(const HostMatch& match);

// The host path of the main program `name`: the name completed with ".EXE"
// when it has no extension, found in any letter case and never by its short
// form, which would start a look-alike such as flngwrks.exe~. For a name so
// completed, a host file of the bare name serves too, as Linux programs carry
// no extension. Raises error::kFileNotFound when neither is there, and
// error::kBadFileMode for a name given with an extension other than .EXE or
// .COM (a final dot is let through).
std::string FindProgram(std::string_view name);

}  // namespace setupcnv
