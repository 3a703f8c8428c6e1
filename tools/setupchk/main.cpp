// setupchk: says what a run of setupcnv in this directory would do with the
// name typed at its prompt, stage by stage, and writes nothing. Every line that
// would stop a run is reported, not only the first, with the warnings that
// point at likely mistakes.

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "charset/host_encoding.h"
#include "common/tool.h"
#include "errors/counted.h"
#include "errors/escape.h"
#include "run_check.h"

namespace setupcnv {
namespace {

constexpr std::string_view kHelp =
    "Usage: setupchk [OPTION]... [SETUPFILE]\n"
    "Say what a run of setupcnv in this directory would do with SETUPFILE; write\n"
    "nothing. SETUPFILE is the name as typed at the prompt, SETUP.TXT by default,\n"
    "found as a run finds it, by the DOS name rules, in the current directory.\n"
    "Its characters are typed as a terminal of this locale types them: in UTF-8\n"
    "each becomes its code page 437 character, and one that has none is left out.\n"
    "With SETUPFILE -, read the lines from standard input.\n"
    "\n"
    "      --config=FILE  the configuration whose codes, stamp and data directory\n"
    "                     are used; fwconfig.sys here by default, read as a run\n"
    "                     reads it (a missing one a run would create empty)\n"
    "      --strict       warnings count as errors for the exit code\n"
    "      --quiet        print the summary line only\n"
    "  -h, --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Reports each finding once: the configuration, the data files, the typed name,\n"
    "and FILE:LINE: for every line that would stop a run and every warning. The\n"
    "summary is the run's outcome: the records it would append and the error it\n"
    "would stop with.\n"
    "\n"
    "Exit codes:\n"
    "  0  a run would convert without an error\n"
    "  1  a run would stop with an error (with --strict, also a warning was found)\n"
    "  2  no setup file (a run would convert nothing), bad usage, a --config file\n"
    "     that cannot be read, or output that cannot be written\n";

constexpr Tool kTool({.name = "setupchk", .help = kHelp});

constexpr std::string_view kStandardInput = "-";
// How the report names the lines read from standard input.
constexpr std::string_view kStandardInputName = "(standard input)";

enum OptionId { kConfig = 256, kStrict, kQuiet };

constexpr ToolOption kOptions[] = {
    {"config", true, kConfig},
    {"strict", false, kStrict},
    {"quiet", false, kQuiet},
};

// The argument comes in the host's encoding, as a shell passes it; the prompt
// takes it as a user in a terminal of the same locale would type it.
std::string TypedName(const std::string& argument) {
  std::size_t left_out = 0;
  std::string typed = HostEncoding::OfEnvironment().AsTyped(argument, &left_out);
  if (left_out != 0) {
    kTool.Complain(
        "warning: '" + Escape(argument, EscapeStyle::kText) +
        "': " + Counted(static_cast<std::int64_t>(left_out), "character has", "characters have") +
        " no code page 437 form, and the prompt leaves out what has none");
  }
  return typed;
}

// The options, or the exit code when the command line is answered already: --help,
// --version, a usage error.
std::variant<CheckOptions, int> ParseOptions(int argc, char** argv) {
  CheckOptions options;
  const CommandLine line = kTool.Parse(argc, argv, kOptions, [&](int id, const char* value) {
    if (id == kConfig) options.config = value;
    if (id == kStrict) options.strict = true;
    if (id == kQuiet) options.quiet = true;
    return std::optional<std::string>();
  });
  if (line.done) return *line.done;
  if (line.operands.size() > 1)
    return kTool.UsageError("extra operand '" + Escape(line.operands[1], EscapeStyle::kText) + "'");
  if (!line.operands.empty() && line.operands[0] == kStandardInput) {
    options.setup_file = kStandardInputName;
    options.setup_descriptor = STDIN_FILENO;
  } else if (!line.operands.empty()) {
    options.setup_file = TypedName(line.operands[0]);
  }
  return options;
}

void ReportLine(const std::string& line) {
  kTool.Out(line);
  kTool.Out("\n");
}

// Trouble follows what the report said so far, in order.
void ReportTrouble(const std::string& message) {
  kTool.Flush();
  kTool.Complain(message);
}

int Main(int argc, char** argv) {
  const std::variant<CheckOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* done = std::get_if<int>(&parsed)) return kTool.Finish(*done);
  // The check shows every name itself, as the run's messages show them.
  const int exit_code =
      CheckRun(std::get<CheckOptions>(parsed), {.report = ReportLine, .trouble = ReportTrouble});
  return kTool.Finish(exit_code);
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
