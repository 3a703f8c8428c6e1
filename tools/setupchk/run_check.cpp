/*
 * Foresees a run stage by stage and turns the findings into a report, a summary and an exit code.
 * CheckRun reads the configuration and hands it to a RunCheck, which goes on to the data files,
 * the typed name and the lines. Stage findings wait in a queue until the line check calls back, so
 * that a warning about the whole file can come first. The first stage error decides the outcome,
 * yet later stages are still examined to report what else is wrong.
 */
#include "run_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "charset/host_encoding.h"
#include "config_stage.h"
#include "errors/escape.h"
#include "host_input.h"
#include "name_suggestion.h"
#include "setup_check.h"

namespace setupcnv {
namespace {

constexpr std::string_view kDefaultSetupFile = "SETUP.TXT";

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Directory(const std::string& path) {
  return Escape(path.empty() ? "/" : path, EscapeStyle::kName);
}

// Where the run stops before it reads a line, and with what.
struct StageStop {
  RunError error;
  std::string where;  // "at fwconfig.sys"
};

// Good for one Check call, since the queue, the counts and the first stop build up in its members.
// It keeps references to the options and the sink, which must outlive it.
class RunCheck {
 public:
  RunCheck(const CheckOptions& options, const std::function<void(const std::string&)>& out)
      : options_(options),
        out_(out),
        name_(options.setup_file.empty() ? std::string(kDefaultSetupFile) : options.setup_file),
        shown_(Escape(HostEncoding::OfEnvironment().FromCp437(name_).value_or(name_),
                      EscapeStyle::kName)) {}

  int Check(const ConfigInput& config) {
    ConfigFindings(config);
    AppendLimits limits;
    // After a configuration error the data files are skipped and the limits keep their defaults,
    // but the name and the lines are still checked.
    if (!stop_) {
      DataFilesStage data = CheckDataFiles(config.record, options_.config);
      if (data.error) {
        StageError(*data.error, "at the data files");
      } else {
        // A refused append is no stage error: a run meets it when it writes its first record, so
        // it is passed on to the line check.
        limits.refusal = std::move(data.append_error);
        limits.room = data.room;
      }
    }
    SetupInput input;
    std::optional<std::string> missing_in;
    try {
      // The descriptor is duplicated because the source owns what it is given, while the caller's
      // descriptor stays the caller's.
      UniqueFd fd = options_.setup_descriptor ? UniqueFd(dup(*options_.setup_descriptor))
                                              : OpenTypedName(name_);
      struct stat status {};
      // A pipe or terminal has no size to tell, so the size stays unset and the Ctrl-Z warning is
      // worded without a byte count.
      if (fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)) input.size = status.st_size;
      input.source = std::make_unique<OwnedFileSource>(std::move(fd));
    } catch (const RunError& error) {
      // A missing file is kept apart from the errors: alone it means that nothing is converted,
      // which Outcome reports with its own exit code.
      if (error.number() == error::kFileNotFound)
        missing_in = std::filesystem::path(error.context().host_path).parent_path().string();
      else
        TypedNameError(error);
      if (const std::string& note = error.context().name_note; !note.empty())
        Note(shown_ + ": note: " + note);
    }
    if (input.source) {
      lines_ = CheckSetupLines(
          name_, std::move(input), config.record, limits,
          [&](const std::string& line) { Say(line); }, [&] { SayStageFindings(); });
    }
    // With an earlier stop, Outcome reports that stop and not the missing file, so the file is
    // mentioned in a note here.
    if (missing_in && stop_) Note(shown_ + ": note: not found in " + Directory(*missing_in));
    // Needed when no line check ran; otherwise the callback has already emptied the queue and this
    // says nothing.
    SayStageFindings();
    return Outcome(missing_in);
  }

 private:
  // A FileByteSource over a descriptor that goes with it.
  class OwnedFileSource final : public ByteSource {
   public:
    explicit OwnedFileSource(UniqueFd fd) : fd_(std::move(fd)), source_(fd_.get()) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
      return source_.Read(buffer, capacity);
    }

   private:
    // Must stay declared before source_, which is built from this descriptor.
    UniqueFd fd_;
    FileByteSource source_;
  };

  void ConfigFindings(const ConfigInput& config) {
    if (config.created) {
      Note(Escape(config.name, EscapeStyle::kName) +
           ": note: not found; a run would create it empty and read its record as " +
           std::to_string(kConfigRecordLength) + " zero bytes");
    } else if (!config.error && config.length < kConfigRecordLength) {
      Note(Escape(config.name, EscapeStyle::kName) + ": note: " + std::to_string(config.length) +
           " of the record's " + std::to_string(kConfigRecordLength) +
           " bytes; a run reads the rest as zero bytes");
    }
    if (config.error) StageError(*config.error, "at fwconfig.sys");
  }

  void TypedNameError(const RunError& error) {
    StageError(error, "opening the setup file");
    if (error.number() != error::kBadFileName) return;
    if (const std::optional<std::string> suggestion = SuggestedName(name_)) {
      Note(shown_ + ": note: the prompt takes 8.3 names only; named " +
           Escape(*suggestion, EscapeStyle::kName) +
           " (rename or copy the file), it would be taken");
    }
  }

  // Every stage error is counted, but the first one stays as the stop. If the data files fail and
  // the typed name is refused too, the summary shows two errors and a stop at the data files.
  void StageError(const RunError& error, std::string where) {
    ++stage_errors_;
    std::string line = DiagnosticLine(error);
    Note(line.empty() ? shown_ + ": " + ErrorWords(error.number()) : line);
    if (!stop_) stop_ = StageStop{error, std::move(where)};
  }

  void Note(std::string line) { stage_findings_.push_back(std::move(line)); }

  // Said before the setup file's lines, but after a warning about the whole file.
  void SayStageFindings() {
    for (const std::string& line : stage_findings_) Say(line);
    stage_findings_.clear();
  }

  // Quiet drops the findings here; Outcome writes to out_ directly, so its line still appears.
  void Say(const std::string& line) {
    if (!options_.quiet) out_(line);
  }

  int Outcome(const std::optional<std::string>& missing_in) {
    if (missing_in && !stop_) {
      out_(shown_ + ": not found in " + Directory(*missing_in) +
           ": a run would start the main program at once, converting nothing");
      return kCheckTrouble;
    }
    // Lines are checked even after a stage has stopped the run, so their record count can be above
    // 0 and must be replaced: 12 good lines behind a data file error still give 0 records.
    std::string line =
        shown_ + ": a run would append " + Counted(stop_ ? 0 : lines_.records, "record", "records");
    if (stop_) {
      line += ", then stop " + stop_->where + " with " + ErrorWords(stop_->error.number());
    } else if (lines_.stop) {
      line += ", then stop at line " + std::to_string(lines_.stop_line) + " with " +
              ErrorWords(lines_.stop->number());
    }
    const std::int64_t errors = stage_errors_ + lines_.errors;
    line += "; " + Counted(lines_.lines_read, "line", "lines") + " read, " +
            Counted(errors, "error", "errors") + ", " +
            Counted(lines_.warnings, "warning", "warnings");
    out_(line);
    if (stop_ || lines_.stop) return kCheckRunWouldStop;
    // Warnings change the exit code in strict mode alone, and the summary line stays the same.
    return options_.strict && lines_.warnings != 0 ? kCheckRunWouldStop : kCheckClean;
  }

  const CheckOptions& options_;
  const std::function<void(const std::string&)>& out_;
  const std::string name_;
  const std::string shown_;  // as the messages show it
  std::vector<std::string> stage_findings_;
  std::optional<StageStop> stop_;
  std::int64_t stage_errors_ = 0;
  LineSummary lines_;
};

}  // namespace

int CheckRun(const CheckOptions& options, const CheckSinks& sinks) {
  const ConfigInput config = ReadConfigFile(options.config);
  // Ends the check before any stage, with a message of trouble in place of a report and summary.
  if (config.failure) {
    sinks.trouble(Escape(config.failure->path, EscapeStyle::kName) + ": " + config.failure->reason);
    return kCheckTrouble;
  }
  return RunCheck(options, sinks.report).Check(config);
}

}  // namespace setupcnv
