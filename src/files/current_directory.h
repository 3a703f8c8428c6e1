#pragma once
// The current drive and directory as DOS names them. Drive C: is the host's
// root and the only drive, so the working directory /home/al reads C:\home\al.

#include <optional>
#include <string>
#include <string_view>

namespace setupcnv {

// The host's working directory, or nothing when it cannot be had (removed, or
// outside the process's root).
std::optional<std::string> HostWorkingDirectory();

// "C:" and `host_path` with its slashes turned into backslashes; C:\ for the root.
std::string CurrentDirectoryText(std::string_view host_path);

// The working directory both ways, asked of the host once: a name is
// normalised against `text` and then found from `host_path`, which the text
// may not spell back (a host name can hold a backslash).
struct WorkingDirectory {
  std::string host_path;            // /home/al; empty when it cannot be had
  std::optional<std::string> text;  // C:\home\al; nothing when it cannot be had
};
WorkingDirectory CurrentWorkingDirectory();

// The current-directory query: raises error::kDeviceUnavailable when the working
// directory cannot be had.
std::string CurrentDirectoryText();

}  // namespace setupcnv
