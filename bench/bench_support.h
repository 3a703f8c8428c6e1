#pragma once
// What the whole-program benchmarks share: reading a count from the command
// line, the directory they work in and the suite they set up in it, and the
// program under test. A bench only ever removes the directory it made itself,
// so naming a directory that matters is safe.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace bench {

// A whole number above 0 and nothing else, or none.
inline std::optional<long> PositiveCount(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return std::nullopt;
  return value;
}

inline std::string& WorkDirectoryPath() {
  static std::string path;
  return path;
}

inline void RemoveWorkDirectory() {
  std::error_code ignored;
  if (!WorkDirectoryPath().empty()) std::filesystem::remove_all(WorkDirectoryPath(), ignored);
}

// A fresh directory `parent`/`name`.XXXXXX, removed again when the bench
// exits, also through std::exit. Forked children leave through _exit and so
// leave it alone. Exits with a message if `parent` cannot hold it.
inline const std::string& MakeWorkDirectory(const std::string& parent, const std::string& name) {
  std::string pattern = parent + "/" + name + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(("cannot make a work directory in " + parent).c_str());
    std::exit(1);
  }
  WorkDirectoryPath() = pattern;
  std::atexit(RemoveWorkDirectory);
  return WorkDirectoryPath();
}

// Where a work directory goes when none is named.
inline std::string DefaultParent() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

// Writes `bytes` to a new file `path`; exits with a message when it cannot.
inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  close(fd);
}

// The suite around a run in `directory`: a fwconfig.sys whose blank RootDir and
// SubDir put the data files here, with default and alternate codes A and B, and
// a main program that ends at once.
inline void MakeSuite(const std::string& directory) {
  std::string config(106, '\0');
  config.replace(0, 22, std::string(22, ' '));
  config[48] = 'A';
  config[49] = 'B';
  WriteFile(directory + "/fwconfig.sys", config);
  WriteFile(directory + "/flngwrks", "#!/bin/sh\nexit 0\n", 0755);
}

// The setupcnv binary of the build the bench belongs to.
inline std::string SetupcnvPath() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "setupcnv";
}

}  // namespace bench
