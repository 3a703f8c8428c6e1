/*
 * Reads at most one configuration record from a host file into a GivenConfig, giving an open or
 * read error as text in failure.
 */
#include "given_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace setupcnv {

GivenConfig ReadGivenConfig(const std::string& path) {
  GivenConfig config;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    config.failure = std::strerror(errno);
    return config;
  }
  auto* bytes = config.record.bytes.data();
  while (config.length < config.record.bytes.size()) {
    const ssize_t count =
        read(fd, bytes + config.length, config.record.bytes.size() - config.length);
    // A read interrupted by a signal is tried again, while end of file just leaves length short.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) config.failure = std::strerror(errno);
    if (count <= 0) break;
    config.length += static_cast<std::size_t>(count);
  }
  close(fd);
  return config;
}

}  // namespace setupcnv
