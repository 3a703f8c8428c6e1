#pragma once
// Real files for tests: a fresh directory under /tmp,
// removed with everything in it afterwards, and a way to run a piece of a test
// in a forked child (for resource limits, a lost privilege or another working
// directory, none of which may leak into the test program).
//
// The directory's name is short and has no dot (/tmp/scXXXXXX), so it passes
// the DOS name rules itself and names inside it can be given absolutely.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

namespace setupcnv::testing {

// Puts `bytes` in the file at `path` (a host path), replacing what it held.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What the file at `path` holds; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/scXXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDirectory() {
    // Tests take rights away; give them back so that everything can go.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string HostPath(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }
  // The same place as a DOS name: C:\tmp\scXXXXXX\relative, or the
  // directory itself as the current-directory text names it.
  std::string DosPath(std::string_view relative = "") const {
    std::string name = "C:" + (relative.empty() ? path_ : HostPath(relative));
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  }

  void Write(std::string_view relative, std::string_view bytes) const {
    WriteFile(HostPath(relative), bytes);
  }
  std::string Read(std::string_view relative) const { return ReadFile(HostPath(relative)); }
  bool Exists(std::string_view relative) const {
    return std::filesystem::exists(HostPath(relative));
  }
  void MakeDirectory(std::string_view relative) const {
    std::filesystem::create_directories(HostPath(relative));
  }

 private:
  std::string path_;
};

// Runs `body` in a forked child and returns what it reports: empty for
// success, else what went wrong. A child that dies reports that.
inline std::string InChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(pipe_ends[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    if (!report.empty() && write(pipe_ends[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string report;
  char chunk[256];
  for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) report.append(chunk, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    report += " (child ended with status " + std::to_string(status) + ")";
  return report;
}

}  // namespace setupcnv::testing
