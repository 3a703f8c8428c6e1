#pragma once
// Code and programs run as a user without privileges, so that permission bits
// apply to them: root gives its rights up, anyone else has none to give.
//
//   std::string report = InChild([&] {
//     if (!BecomeUnprivileged()) return std::string("cannot give up root");
//     ...  // opening a file of mode 0444 for writing now fails, as it does for a user
//   });
//
// A test that needs such a user, and cannot have one here, skips.

#include <string>

namespace setupcnv::testing {

inline constexpr int kUnprivilegedId = 65534;  // the user nobody and the group nogroup
// The exit status of a child that could not become that user or run its program as it.
inline constexpr int kNotRunnableUnprivileged = 125;

// In a child process, before it does what permission bits must apply to: from
// root, takes the unprivileged user and group and drops every supplementary
// group, for good; from anyone else, changes nothing. With a `program`, that
// user must also be allowed to run it (a build tree in a private home
// directory is not). False when either fails. Only async-signal-safe calls, so
// it may run between fork and exec.
bool BecomeUnprivileged(const char* program = nullptr);

// Whether a child of this process can BecomeUnprivileged(program).
bool CanRunUnprivileged(const std::string& program);

// `command` (a program and its arguments, shell-quoted, as a shell command
// line takes them) run as the unprivileged user: through the run_unprivileged
// launcher, which exits with kNotRunnableUnprivileged where it cannot.
std::string UnprivilegedCommand(const std::string& command);

}  // namespace setupcnv::testing
