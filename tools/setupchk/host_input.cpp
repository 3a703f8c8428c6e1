#include "host_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>

#include "errors/run_error.h"
#include "files/host_names.h"

namespace setupcnv {
namespace {

constexpr std::string_view kConfigName = "fwconfig.sys";

ReadFailure Failure(const std::string& path, int errno_value) {
  return {path, std::strerror(errno_value)};
}

// Up to `limit` bytes of the file; errno's value when it cannot be read.
int ReadAll(const std::string& path, std::string& bytes, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char chunk[64 * 1024];
  int failure = 0;
  try {
    while (bytes.size() < limit) {
      const ssize_t count = read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) failure = errno;
      if (count <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(count));
    }
  } catch (const std::bad_alloc&) {
    failure = ENOMEM;
  }
  close(fd);
  return failure;
}

// The run finds the files it creates by letter case alone, its own spelling
// first; the name in the working directory, or empty when there is none.
std::string FindIgnoringCase(std::string_view name) {
  try {
    const HostMatch match = FindOnHost(name, FileMatch::kLetterCaseOnly);
    if (match.result == HostMatch::kFound) return std::filesystem::path(match.path).filename();
  } catch (const RunError&) {
    // No working directory to look in.
  }
  return {};
}

}  // namespace

SetupFileBytes ReadSetupFile(const std::string& name) {
  SetupFileBytes file;
  int failure = ReadAll(name, file.bytes, std::string::npos);
  if (failure == ENOENT) {
    try {
      const HostMatch match = FindOnHost(name);
      if (match.result == HostMatch::kFound)
        failure = ReadAll(match.path, file.bytes, std::string::npos);
    } catch (const RunError&) {
      // A name the DOS rules refuse is no other file: the host's answer stands.
    }
  }
  if (failure != 0) file.failure = Failure(name, failure);
  return file;
}

ConfigInput ReadConfigFile(const std::optional<std::string>& path) {
  ConfigInput config;
  config.path = path ? *path : FindIgnoringCase(kConfigName);
  if (config.path.empty()) return config;
  std::string bytes;
  if (const int failure = ReadAll(config.path, bytes, kConfigRecordLength); failure != 0) {
    config.failure = Failure(config.path, failure);
    return config;
  }
  config.length = bytes.size();
  std::memcpy(config.record.bytes.data(), bytes.data(), bytes.size());
  return config;
}

}  // namespace setupcnv
