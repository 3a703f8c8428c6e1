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

// The current-directory query: raises 68 when the working directory cannot be had.
std::string CurrentDirectoryText();

}  // namespace setupcnv
