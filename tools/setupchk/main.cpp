// setupchk: checks a setup file the way setupcnv reads and converts it, line by
// line, and writes nothing. Every line that would stop a run is reported, not
// only the first, with the warnings that point at likely mistakes.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "run_check.h"

namespace setupcnv {
namespace {

constexpr int kExitClean = kCheckClean;
constexpr int kExitUsageOrUnreadable = kCheckTrouble;

constexpr std::string_view kUsage =
    "usage: setupchk [--config FILE] [--strict] [--quiet] [SETUPFILE]\n";
constexpr std::string_view kHelp =
    "Says what a run of setupcnv in this directory would do with a setup file;\n"
    "writes nothing.\n"
    "\n"
    "  SETUPFILE      the name as typed at the prompt; SETUP.TXT by default. It is\n"
    "                 found as a run finds it, by the DOS name rules.\n"
    "  --config FILE  the configuration whose codes, stamp and data directory are\n"
    "                 used; fwconfig.sys here by default, read as a run reads it\n"
    "                 (a missing one a run would create empty).\n"
    "  --strict       warnings count as errors for the exit code\n"
    "  --quiet        print the summary line only\n"
    "  --help         print this help\n"
    "\n"
    "Reports each finding once: the configuration, the data files, the typed name,\n"
    "and FILE:LINE: for every line that would stop a run and every warning. The\n"
    "summary is the run's outcome: the records it would append and the error it\n"
    "would stop with.\n"
    "\n"
    "Exit codes: 0 a run would convert without an error; 1 it would stop with an\n"
    "error (with --strict, or a warning was found); 2 bad usage, a --config file\n"
    "that cannot be read, or a setup file that is not there.\n";

struct Options {
  std::string setup_file = "SETUP.TXT";
  std::optional<std::string> config;
  bool strict = false;
  bool quiet = false;
};

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintLine(const std::string& line) {
  Print(stdout, line);
  Print(stdout, "\n");
}

// Usage errors print the usage and give nullopt; --help prints the help and exits.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  bool setup_file_given = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!options_ended && argument == "--help") {
      Print(stdout, kUsage);
      Print(stdout, kHelp);
      std::exit(kExitClean);
    }
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && argument == "--strict") {
      options.strict = true;
    } else if (!options_ended && argument == "--quiet") {
      options.quiet = true;
    } else if (!options_ended && argument == "--config" && i + 1 < argc) {
      options.config = argv[++i];
    } else if (!options_ended && argument.starts_with("--config=")) {
      options.config = std::string(argument.substr(9));
    } else if ((options_ended || !argument.starts_with('-') || argument == "-") &&
               !setup_file_given) {
      options.setup_file = argument;
      setup_file_given = true;
    } else {
      Print(stderr, kUsage);
      return std::nullopt;
    }
  }
  return options;
}

int Main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return kExitUsageOrUnreadable;
  return CheckRun({options->setup_file, options->config, options->strict, options->quiet},
                  PrintLine, [](const std::string& line) { Print(stderr, line + "\n"); });
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
