// setupchk: checks a setup file the way setupcnv reads and converts it, line by
// line, and writes nothing. Every line that would stop a run is reported, not
// only the first, with the warnings that point at likely mistakes.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/escaped_text.h"
#include "common/tool.h"
#include "config_stage.h"
#include "errors/run_error.h"
#include "host_input.h"
#include "setup_check.h"

namespace setupcnv {
namespace {

constexpr std::string_view kHelp =
    "Usage: setupchk [OPTION]... [SETUPFILE]\n"
    "Check SETUPFILE the way setupcnv reads and converts it; write nothing.\n"
    "SETUPFILE is SETUP.TXT by default; a name no file has exactly is looked up as a\n"
    "run looks up a typed name. With SETUPFILE -, read standard input.\n"
    "\n"
    "      --config=FILE  the configuration whose codes and stamp the conversion\n"
    "                     uses; fwconfig.sys here by default. When that is\n"
    "                     missing, a run would create it empty, and its zero\n"
    "                     bytes are used. A note says when a run would stop\n"
    "                     before the setup file.\n"
    "      --strict       warnings count as errors for the exit code\n"
    "      --quiet        print the summary line only\n"
    "  -h, --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "Reports FILE:LINE: lines for every line that would stop a run and for every\n"
    "warning, then a summary: lines read, records a run would append, errors and\n"
    "warnings.\n"
    "\n"
    "Exit codes:\n"
    "  0  no error\n"
    "  1  a run would stop with an error (with --strict, also a warning was found)\n"
    "  2  bad usage, a file that cannot be read, or output that cannot be written\n";

constexpr Tool kTool({.name = "setupchk", .help = kHelp});

constexpr std::string_view kStandardInput = "-";

enum OptionId { kConfig = 256, kStrict, kQuiet };

constexpr ToolOption kOptions[] = {
    {"config", true, kConfig},
    {"strict", false, kStrict},
    {"quiet", false, kQuiet},
};

struct Options {
  std::string setup_file = "SETUP.TXT";
  std::optional<std::string> config;
  bool strict = false;
  bool quiet = false;
};

void PrintLine(const std::string& line) {
  kTool.Out(line);
  kTool.Out("\n");
}

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The options, or the exit code when the command line is answered already: --help,
// --version, a usage error.
std::variant<Options, int> ParseOptions(int argc, char** argv) {
  Options options;
  const CommandLine line = kTool.Parse(argc, argv, kOptions, [&](int id, const char* value) {
    if (id == kConfig) options.config = value;
    if (id == kStrict) options.strict = true;
    if (id == kQuiet) options.quiet = true;
    return std::optional<std::string>();
  });
  if (line.done) return *line.done;
  if (line.operands.size() > 1)
    return kTool.UsageError("extra operand '" + EscapedText(line.operands[1]) + "'");
  if (!line.operands.empty()) options.setup_file = line.operands[0];
  return options;
}

// The setup file as its messages name it.
std::string ShownName(const std::string& setup_file) {
  return setup_file == kStandardInput ? "(standard input)" : EscapedText(setup_file);
}

void ConfigNotes(const ConfigInput& config) {
  const std::string name = config.path.empty() ? "fwconfig.sys" : EscapedText(config.path);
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
  const std::variant<Options, int> parsed = ParseOptions(argc, argv);
  if (const int* done = std::get_if<int>(&parsed)) return kTool.Finish(*done);
  const Options& options = *std::get_if<Options>(&parsed);
  const std::string name = ShownName(options.setup_file);

  const ConfigInput config = ReadConfigFile(options.config);
  if (config.failure) {
    kTool.Complain(EscapedText(config.failure->path) + ": " + config.failure->reason);
    return kTool.Finish(kExitTrouble);
  }
  const SetupFileBytes setup =
      ReadSetupFile(options.setup_file == kStandardInput ? "/dev/stdin" : options.setup_file);
  if (setup.failure) {
    kTool.Complain(name + ": " + setup.failure->reason);
    return kTool.Finish(kExitTrouble);
  }

  if (!options.quiet) ConfigNotes(config);
  const CheckSummary summary =
      CheckSetupFile(name, setup.bytes, config.record, [&](const std::string& line) {
        if (!options.quiet) PrintLine(line);
      });
  if (!options.quiet && summary.stop_line != 0) StopLine(name, summary);
  PrintLine(SummaryLine(name, summary));
  const bool failed = summary.errors != 0 || (options.strict && summary.warnings != 0);
  return kTool.Finish(failed ? kExitFinding : kExitOk);
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
