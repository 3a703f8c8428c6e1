/*
 * Asks the host for its working directory and respells it as a path on drive C:. Failure travels
 * as an empty optional up to the query without arguments, which alone raises an error.
 */
#include "files/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "errors/run_error.h"

namespace setupcnv {

std::optional<std::string> HostWorkingDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small, so it doubles from 256 to 512 and on;
    // another errno ends the search.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  // Linux reports a directory outside the root as "(unreachable)/...".
  if (buffer[0] != '/') return std::nullopt;
  return std::string(buffer.data());
}

std::string CurrentDirectoryText(std::string_view host_path) {
  std::string text = "C:";
  text += host_path;
  for (std::size_t i = 2; i < text.size(); ++i)
    if (text[i] == '/') text[i] = '\\';
  return text;
}

WorkingDirectory CurrentWorkingDirectory() {
  std::optional<std::string> host_path = HostWorkingDirectory();
  if (!host_path) return {};
  std::string text = CurrentDirectoryText(*host_path);
  // The text is already built, so the host path can be moved from.
  return {std::move(*host_path), std::move(text)};
}

std::string CurrentDirectoryText() {
  std::optional<std::string> text = CurrentWorkingDirectory().text;
  if (!text) RaiseError(error::kDeviceUnavailable);
  return std::move(*text);
}

}  // namespace setupcnv
