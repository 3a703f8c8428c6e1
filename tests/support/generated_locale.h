#pragma once
// A locale of an 8-bit character set, made for a test by localedef in a
// scratch directory, for machines that install none: set LOCPATH to path() and
// LC_ALL to name() to use it. Making one takes the locale sources of Debian's
// locales package; without them name() is empty and the test skips.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace setupcnv::testing {

class GeneratedLocale {
 public:
  // `source` names the locale's definition (en_US), `charmap` its character
  // set (ISO-8859-1).
  GeneratedLocale(const std::string& source, const std::string& charmap) {
    const std::string name = source + "." + charmap;
    const std::string command = "localedef -i " + source + " -f " + charmap + " '" +
                                dir_.HostPath(name) + "' >/dev/null 2>&1";
    // localedef exits 1 for mere warnings; what counts is the locale it leaves.
    (void)std::system(command.c_str());
    if (std::filesystem::exists(dir_.HostPath(name + "/LC_CTYPE"))) name_ = name;
  }

  const std::string& name() const { return name_; }
  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDirectory dir_;
  std::string name_;
};

}  // namespace setupcnv::testing
