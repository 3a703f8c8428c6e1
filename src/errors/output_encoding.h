#pragma once
// Whether what the program writes is read as UTF-8: the locale's character
// set, asked of the environment without changing the process's own locale,
// whose C rules the reading of files and names depends on.

namespace setupcnv {

// The locale the environment names (LC_ALL, LC_CTYPE, LANG) has UTF-8 as its
// character set. Asked once per process.
bool LocaleIsUtf8();

}  // namespace setupcnv
