// setupchk: checks a setup file the way setupcnv reads and converts it, line by
// line, and writes nothing. Every line that would stop a run is reported, not
// only the first, with the warnings that point at likely mistakes.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config_stage.h"
#include "errors/run_error.h"
#include "host_input.h"
#include "setup_check.h"

namespace setupcnv {
namespace {

constexpr int kExitClean = 0;
constexpr int kExitRunWouldStop = 1;
constexpr int kExitUsageOrUnreadable = 2;

constexpr std::string_view kUsage =
    "usage: setupchk [--config FILE] [--strict] [--quiet] [SETUPFILE]\n";
constexpr std::string_view kHelp =
    "Checks a setup file the way setupcnv reads and converts it; writes nothing.\n"
    "\n"
    "  SETUPFILE      the setup file; SETUP.TXT by default. A name no file has\n"
    "                 exactly is looked up as a run looks up a typed name.\n"
    "  --config FILE  the configuration whose codes and stamp the conversion uses;\n"
    "                 fwconfig.sys here by default. When that is missing, a run\n"
    "                 would create it empty, and its zero bytes are used. A\n"
    "                 note says when a run would stop before the setup file.\n"
    "  --strict       warnings count as errors for the exit code\n"
    "  --quiet        print the summary line only\n"
    "  --help         print this help\n"
    "\n"
    "Reports FILE:LINE: lines for every line that would stop a run and for every\n"
    "warning, then a summary: lines read, records a run would append, errors and\n"
    "warnings.\n"
    "\n"
    "Exit codes: 0 no error; 1 a run would stop with an error (with --strict, or\n"
    "a warning was found); 2 bad usage, or a file that cannot be read.\n";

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

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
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

void ConfigNotes(const ConfigInput& config) {
  const std::string name = config.path.empty() ? "fwconfig.sys" : config.path;
  if (config.path.empty()) {
    PrintLine(name +
              ": note: not found; a run would create it empty, so the lines are converted with "
              "its zero bytes: codes NUL, stamp 0");
  } else if (config.length < kConfigRecordLength) {
    PrintLine(name + ": note: " + std::to_string(config.length) + " of the record's " +
              std::to_string(kConfigRecordLength) +
              " bytes; the rest read as zero bytes, as in a run");
  }
  if (const std::optional<RunError> error = ConfigStageError(config.record))
    PrintLine(name +
              ": note: a run would stop before it reads the setup file: " + DiagnosticLine(*error));
}

void StopLine(const std::string& name, const CheckSummary& summary) {
  std::string line = name + ": a run would ";
  if (summary.records == 0) {
    line += "stop at line 1";
  } else {
    line += summary.records == 1
                ? "append the record of line 1"
                : "append the records of lines 1-" + std::to_string(summary.records);
    line += ", then stop at line " + std::to_string(summary.stop_line);
  }
  line += " with error " + std::to_string(summary.stop_error);
  if (std::string_view text = ErrorText(summary.stop_error); !text.empty())
    line.append(" ").append(text);
  if (summary.records == 0) line += ", before appending any record";
  PrintLine(line);
}

std::string SummaryLine(const std::string& name, const CheckSummary& summary) {
  return name + ": " + Counted(summary.lines_read, "line", "lines") + " read, " +
         Counted(summary.records, "record", "records") + " a run would append, " +
         Counted(summary.errors, "error", "errors") + ", " +
         Counted(summary.warnings, "warning", "warnings");
}

int Main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return kExitUsageOrUnreadable;

  const ConfigInput config = ReadConfigFile(options->config);
  const SetupFileBytes setup = ReadSetupFile(options->setup_file);
  for (const auto& failure : {config.failure, setup.failure}) {
    if (failure) {
      Print(stderr, "setupchk: " + failure->path + ": " + failure->reason + "\n");
      return kExitUsageOrUnreadable;
    }
  }

  if (!options->quiet) ConfigNotes(config);
  const CheckSummary summary =
      CheckSetupFile(options->setup_file, setup.bytes, config.record, [&](const std::string& line) {
        if (!options->quiet) PrintLine(line);
      });
  if (!options->quiet && summary.stop_line != 0) StopLine(options->setup_file, summary);
  PrintLine(SummaryLine(options->setup_file, summary));
  const bool failed = summary.errors != 0 || (options->strict && summary.warnings != 0);
  return failed ? kExitRunWouldStop : kExitClean;
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
