// The README's first screen and its example session are what a newcomer reads before running
// anything, so both come from real runs: the screen from the program in an 80x25 tmux pane,
// the session from its commands run one after the other in a copy of the demo workspace
// (the session makes its own setup file with a bad line).
// `make readme-examples` writes both blocks again from what the programs print now.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "docs/readme_table.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace setupcnv {
namespace {

using testing::BinaryPath;
using testing::ScratchDirectory;
using testing::ShellQuote;
using testing::TmuxOptions;
using testing::TmuxSession;

constexpr std::string_view kReadme = "README.md";

// A fresh copy of the demo workspace, as `make demo` makes one.
void CopyDemo(const ScratchDirectory& workspace) {
  std::filesystem::copy(SETUPCNV_SOURCE_DIR "/examples/demo", workspace.path(),
                        std::filesystem::copy_options::recursive);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Byte for byte, a blank at a line's end included: the error line ends in one, and a reader
// who copies the block to match a log should find the log's bytes.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Compares the block with what the program did, or (for `make readme-examples`) writes it.
void HoldBlock(const readme::Block& block, const std::vector<std::string>& actual) {
  if (readme::UpdatingBlocks()) {
    readme::RewriteBlock(kReadme, block, actual);
    return;
  }
  EXPECT_EQ(Joined(block.lines), Joined(actual))
      << "the README's block differs from a real run; after a change to what the programs "
         "print, run `make readme-examples` and check git diff README.md";
}

TEST(ReadmeExampleTest, FirstScreenIsTheProgramsOwn) {
  const readme::Block block = readme::FindBlock(kReadme, "first-screen");
  if (!readme::UpdatingBlocks()) {
    ASSERT_EQ(block.lines.size(), 25u) << "the first screen is 25 rows";
  }
  ScratchDirectory workspace;
  CopyDemo(workspace);
  TmuxOptions options;
  options.working_directory = workspace.path();
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  TmuxSession tmux(ShellQuote(BinaryPath("setupcnv")), options);
  // The screen is drawn in one write, so once the prompt shows, all of it does.
  ASSERT_TRUE(tmux.WaitForText("Enter name of file to convert"));
  if (!readme::UpdatingBlocks())
    (void)tmux.WaitUntil([&](const testing::ScreenRows& rows) { return rows == block.lines; });
  HoldBlock(block, tmux.Screen());
}

// Runs the block's "$ " lines in one shell, each shown after its prompt, with its output and
// standard error after it, as a terminal would show them.
std::string RunSession(const ScratchDirectory& workspace, const std::vector<std::string>& lines) {
  std::string script = "last=0\n";
  for (const std::string& line : lines) {
    if (!line.starts_with("$ ")) continue;
    script += "printf '%s\\n' " + ShellQuote(line) + "\n";
    // $? of the command before is put back, so that `echo $?` shows it.
    script += "(exit $last); eval " + ShellQuote(line.substr(2)) + " 2>&1; last=$?\n";
  }
  workspace.Write("session.sh", script);
  const std::string command = "cd " + ShellQuote(workspace.path()) +
                              " && LC_ALL=C.UTF-8 PATH=" + ShellQuote(BinaryPath("")) + ":" +
                              ShellQuote(BinaryPath("tools")) +
                              ":/usr/bin:/bin sh session.sh </dev/null";
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  pclose(pipe);
  return output;
}

TEST(ReadmeExampleTest, SessionIsWhatTheToolsAndTheRunPrint) {
  const readme::Block block = readme::FindBlock(kReadme, "example-session");
  ASSERT_FALSE(block.lines.empty());
  ScratchDirectory workspace;
  CopyDemo(workspace);
  HoldBlock(block, LinesOf(RunSession(workspace, block.lines)));
}

}  // namespace
}  // namespace setupcnv
