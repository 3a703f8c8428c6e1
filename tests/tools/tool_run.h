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

// `tool` is its name in the build tree's tools/; `arguments` go to it through the shell.
inline ToolResult RunTool(const ScratchDirectory& dir, const std::string& tool,
                          const std::string& arguments) {
  const std::string binary = BinaryPath("tools/" + tool);
  if (!std::filesystem::exists(binary)) ADD_FAILURE() << binary << " is not built";
  const std::string command = "cd " + dir.path() + " && " + binary + " " + arguments + " >" +
                              dir.HostPath("out") + " 2>" + dir.HostPath("err");
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("out"), dir.Read("err")};
}

}  // namespace setupcnv::testing
