/*
 * Gets the bytes of the configuration record from one of two places, and opens the setup file by
 * its typed name. With a path given, that file is read directly and a problem ends up in failure;
 * without one, fwconfig.sys is looked up through ProbeRecordFile and a RunError is caught into
 * error. Both ways read at most kConfigRecordLength bytes and pass them to Fill.
 */
#include "host_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/host_errors.h"
#include "record_probe.h"

namespace setupcnv {
namespace {

constexpr std::string_view kConfigName = "fwconfig.sys";

// Up to `limit` bytes of the file; errno's value when it cannot be read.
int ReadUpTo(const std::string& path, std::string& bytes, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  char chunk[512];
  int failure = 0;
  while (bytes.size() < limit) {
    // The last request shrinks to what the limit leaves: a limit of 700 asks for 512 bytes, then,
    // if those came in full, 188.
    const ssize_t count = read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failure = errno;
    if (count <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  close(fd);
  return failure;
}

// memcpy checks no bounds, so bytes must not be longer than the record; both callers cap it
// through ReadUpTo. A shorter one leaves the rest of the record untouched.
void Fill(ConfigInput& config, const std::string& bytes) {
  config.length = bytes.size();
  std::memcpy(config.record.bytes.data(), bytes.data(), bytes.size());
}

// What the run's configuration stage reads from fwconfig.sys.
void ReadAsTheRunDoes(ConfigInput& config) {
  try {
    const RecordFileProbe probe = ProbeRecordFile(kConfigName);
    config.created = !probe.exists;
    // A missing file is no error here: created tells the caller, and the record is not filled.
    if (config.created) return;
    config.name = std::filesystem::path(probe.host_path).filename();
    if (!probe.readable) {
      ErrorContext context = HostContext(probe.host_path, 0);
      context.reason = "open for writing only";
      RaiseError(error::kPathFileAccessError, std::move(context));
    }
    std::string bytes;
    if (const int failure = ReadUpTo(probe.host_path, bytes, kConfigRecordLength); failure != 0)
      RaiseHostError(failure, HostCall::kRead, probe.host_path);
    Fill(config, bytes);
  } catch (const RunError& error) {
    config.error = error;
  }
}

}  // namespace

ConfigInput ReadConfigFile(const std::optional<std::string>& path) {
  ConfigInput config;
  config.name = path ? *path : std::string(kConfigName);
  if (!path) {
    ReadAsTheRunDoes(config);
    return config;
  }
  std::string bytes;
  if (const int failure = ReadUpTo(*path, bytes, kConfigRecordLength); failure != 0) {
    config.failure = ReadFailure{*path, std::strerror(failure)};
    return config;
  }
  Fill(config, bytes);
  return config;
}

UniqueFd OpenTypedName(std::string_view typed) {
  return OpenTextFile(FindFileToOpen(ParseHostName(typed), FileMatch::kShortFormToo));
}

}  // namespace setupcnv
