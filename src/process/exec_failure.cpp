/*
 * Explains a failed execve by looking at the file again: a leading #! yields an interpreter path,
 * which stat then checks, because execve reports the same ENOENT for a missing script and for a
 * missing interpreter.
 */
#include "process/exec_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "errors/escape.h"

namespace setupcnv {
namespace {

// What follows "#!" up to the first blank or line end; empty for a file that
// is no script.
std::string Interpreter(const std::string& path) {
  char head[256];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t count = read(fd, head, sizeof head);
  close(fd);
  // A failed read gives -1 and ends here too.
  if (count < 2 || head[0] != '#' || head[1] != '!') return {};
  std::string_view line(head + 2, static_cast<std::size_t>(count) - 2);
  // With nothing but blanks left, find_first_not_of returns npos, and min brings it down to the
  // size remove_prefix allows; "#! /bin/sh -e" gives "/bin/sh".
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  return std::string(line.substr(0, line.find_first_of(" \t\n")));
}

}  // namespace

std::string ExecFailureLine(const std::string& path, int reason) {
  std::string line = Escape(path, EscapeStyle::kName);
  line.append(": cannot be started (").append(std::strerror(reason));
  const std::string interpreter = Interpreter(path);
  if (!interpreter.empty()) {
    struct stat status;
    const bool missing = stat(interpreter.c_str(), &status) != 0;
    line.append(": its #! interpreter ").append(Escape(interpreter, EscapeStyle::kName));
    if (missing) line.append(" is missing");
  }
  line.append(")\n");
  return line;
}

}  // namespace setupcnv
