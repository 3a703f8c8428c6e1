#pragma once
// What rsdump and setupchk share as commands, so that they talk as GNU tools do: options read
// by getopt_long, -h/--help and --version, one scheme of exit codes, messages of the form
// "TOOL: what", and a standard output whose every write is checked.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setupcnv {

inline constexpr int kExitOk = 0;
// What the tool is there to find: a run would stop with an error; a file ends in an
// incomplete record.
inline constexpr int kExitFinding = 1;
// Bad usage, input that cannot be read, output that was lost.
inline constexpr int kExitTrouble = 2;

// A long option of one tool: its name without the dashes, and the number `take` knows it by
// (256 and up, clear of the short options' characters).
struct ToolOption {
  const char* name;
  bool takes_value;
  int id;
};

struct CommandLine {
  std::vector<std::string> operands;
  // Set when the command line is answered already (--help, --version, a usage error): the
  // tool's exit code, once it has called Finish.
  std::optional<int> done;
};

// A tool's option, with its value or nullptr; gives the usage error to report, or nothing.
using TakeOption = std::function<std::optional<std::string>(int id, const char* value)>;

// What a tool says about itself. Named at the call, as two texts in a row are easily swapped.
struct ToolText {
  std::string_view name;  // as its messages begin
  std::string_view help;  // the whole text of --help, its usage line first
};

class Tool {
 public:
  constexpr explicit Tool(ToolText text) : name_(text.name), help_(text.help) {}

  // The options in any order among the operands, `--` ending them. -h/--help prints the help
  // and --version the version, on standard output.
  CommandLine Parse(int argc, char** argv, std::span<const ToolOption> options,
                    const TakeOption& take) const;

  // Standard output, every write checked. Output that cannot be written ends the process with
  // kExitTrouble: with the reason on standard error, or quietly when the reader has gone.
  void Out(std::string_view text) const;
  // Sends what Out holds, before a message on standard error that must come after it.
  void Flush() const;
  // Flushes and closes standard output, the last step before the tool ends: `exit_code` when
  // all that was written is out, otherwise as a failed Out.
  int Finish(int exit_code) const;

  // "TOOL: message" on standard error. Names and texts in `message` are the caller's to escape.
  void Complain(std::string_view message) const;
  // A usage error with the pointer to --help, as coreutils give it; returns kExitTrouble.
  int UsageError(std::string_view message) const;

 private:
  [[noreturn]] void OutputLost(int error) const;

  std::string_view name_;
  std::string_view help_;
};

}  // namespace setupcnv
