#pragma once
// One of the project's tools run as a user runs it from a shell: in a scratch directory, with
// its standard output and error caught in files there.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {

struct ToolResult {
  int exit_code;
  std::string out;
  std::string err;
};

struct ToolRunOptions {
  // Assignments put before the command, as "LC_ALL=C.UTF-8".
  std::string environment{};
  // Where standard output goes, in the shell's words; empty: the file that ToolResult::out
  // reads.
  std::string output{};
  // The subdirectory of the scratch directory the tool runs in; empty: the scratch directory.
  std::string directory{};
};

// The tool's path in the build tree, `tool` being its name in tools/.
inline std::string ToolPath(const std::string& tool) {
  std::string binary = BinaryPath("tools/" + tool);
  if (!std::filesystem::exists(binary)) ADD_FAILURE() << binary << " is not built";
  return binary;
}

// The suite's main program that a run hands off to, as setupchk looks for it: a script that
// does nothing.
inline void WriteMainProgram(const ScratchDirectory& dir, const std::string& directory = "") {
  const std::string path = dir.HostPath(directory.empty() ? "flngwrks" : directory + "/flngwrks");
  WriteFile(path, "#!/bin/sh\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// `arguments` go to the tool through the shell, so they may hold redirections of the input.
inline ToolResult RunTool(const ScratchDirectory& dir, const std::string& tool,
                          const std::string& arguments, const ToolRunOptions& how = {}) {
  std::filesystem::remove(dir.HostPath("out"));
  const std::string output = how.output.empty() ? ">" + dir.HostPath("out") : how.output;
  const std::string where = how.directory.empty() ? dir.path() : dir.HostPath(how.directory);
  const std::string command = "cd '" + where + "' && " + how.environment + " " + ToolPath(tool) +
                              " " + arguments + " " + output + " 2>" + dir.HostPath("err");
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Exists("out") ? dir.Read("out") : "",
          dir.Read("err")};
}

}  // namespace setupcnv::testing
