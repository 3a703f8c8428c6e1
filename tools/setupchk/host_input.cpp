#include "host_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "errors/run_error.h"
#include "files/dos_name.h"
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

// The run finds the files it creates by letter case alone, its own spelling first.
std::string FindIgnoringCase(std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entry_name = entry->d_name;
    if (UpperCase(entry_name) != UpperCase(name)) continue;
    if (entry_name == name) return std::string(name);
    if (found.empty() || entry_name < found) found = entry_name;
  }
  return found;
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
