#include "run_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "charset/host_encoding.h"
#include "check_face.h"
#include "engine/run_engine.h"
#include "errors/counted.h"
#include "errors/escape.h"
#include "files/numbered_files.h"
#include "given_config.h"
#include "name_suggestion.h"
#include "process/process_end.h"
#include "typed_name.h"

namespace setupcnv {
namespace {

constexpr std::string_view kStageWords[] = {
    "at fwconfig.sys", "at the data files", "opening the setup file", "at line", "at the hand-off",
};

std::string_view StageWords(RunStage stage) { return kStageWords[static_cast<int>(stage)]; }

std::string Directory(const std::string& path) {
  return Escape(path.empty() ? "/" : path, EscapeStyle::kName);
}

// The descriptors the screen run holds before it opens a file: its signals'
// wake-up pipe, and the terminal when there is one. Held here, they make a
// full descriptor table fail the same open as it fails a run.
class ScreenDescriptors {
 public:
  ScreenDescriptors() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    terminal_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~ScreenDescriptors() {
    for (const int fd : {wake_[0], wake_[1], terminal_})
      if (fd >= 0) close(fd);
  }
  ScreenDescriptors(const ScreenDescriptors&) = delete;
  ScreenDescriptors& operator=(const ScreenDescriptors&) = delete;

 private:
  int wake_[2] = {-1, -1};
  int terminal_ = -1;
};

// Where the run stopped, and with what.
struct Stop {
  RunError error;
  RunStage stage;
};

class RunCheck {
 public:
  RunCheck(const CheckOptions& options, const CheckSinks& sinks, std::string typed)
      : options_(options),
        sinks_(sinks),
        name_(typed.empty() ? std::string(kDefaultSetupFile) : typed),
        // The typed name's code page 437 characters, shown as the host spells them.
        shown_(Escape(HostEncoding::OfEnvironment().FromCp437(name_).value_or(name_),
                      EscapeStyle::kName)),
        face_(std::move(typed), name_, [this](const std::string& line) { Say(line); }) {}

  int Check() {
    RunInputs inputs;
    if (options_.config && !GivenConfigRead(inputs)) return kCheckTrouble;
    inputs.setup_descriptor = options_.setup_descriptor;
    const ScreenDescriptors screen;
    FileTable files(FileEffects::kHoldBack);
    files.SetTextWatch(
        [&](const std::uint8_t* bytes, std::size_t count) { face_.Watch(bytes, count); });
    RunEngine engine(files, face_, std::move(inputs));
    try {
      engine.Run();
    } catch (const RunError& error) {
      Stopped(error);
    }
    // As the error trap does before the hand-off.
    files.CloseFiles();
    if (face_.stage() == RunStage::kLines) face_.EndOfData();
    return HandOff();
  }

 private:
  bool GivenConfigRead(RunInputs& inputs) {
    const GivenConfig given = ReadGivenConfig(*options_.config);
    if (!given.failure.empty()) {
      sinks_.trouble(Escape(*options_.config, EscapeStyle::kName) + ": " + given.failure);
      return false;
    }
    if (given.length < kConfigRecordLength) {
      face_.Note(Escape(*options_.config, EscapeStyle::kName) +
                 ": note: " + std::to_string(given.length) + " of the record's " +
                 std::to_string(kConfigRecordLength) +
                 " bytes; a run reads the rest as zero bytes");
    }
    inputs.config = given.record;
    inputs.config_path = *options_.config;
    face_.set_stage(RunStage::kDataFiles);
    return true;
  }

  void Stopped(const RunError& error) {
    stop_ = Stop{error, face_.stage()};
    if (const std::string& note = error.context().name_note;
        !note.empty() && face_.stage() == RunStage::kOpeningSetupFile)
      face_.Note(shown_ + ": note: " + note);
    if (face_.stage() == RunStage::kLines) return;  // said with its line
    if (error.number() == error::kFileNotFound && face_.stage() == RunStage::kOpeningSetupFile) {
      missing_in_ = std::filesystem::path(error.context().host_path).parent_path().string();
      return;
    }
    face_.StageError(error);
    if (error.number() != error::kBadFileName || face_.stage() != RunStage::kOpeningSetupFile)
      return;
    if (const std::optional<std::string> suggestion = SuggestedName(name_)) {
      face_.Note(shown_ + ": note: the prompt takes 8.3 names only; named " +
                 Escape(*suggestion, EscapeStyle::kName) +
                 " (rename or copy the file), it would be taken");
    }
  }

  // A run hands off however it ended: its checks of the main program come last.
  // A failing hand-off is tried once more after the error screen, and its
  // second failure ends the process; a missing program shows no screen.
  int HandOff() {
    try {
      CheckMainProgram();
    } catch (const RunError& error) {
      face_.StageError(error);
      hand_off_fails_ = true;
      if (!stop_ && error.number() != error::kFileNotFound) stop_ = Stop{error, RunStage::kHandOff};
    }
    face_.SayStageFindings();
    return Outcome();
  }

  // What the summary adds when the main program cannot be started.
  std::string FatalEnd() const {
    if (!hand_off_fails_) return "";
    return ", and end with exit code " + std::to_string(kFatalExitCode) +
           " instead of starting the main program";
  }

  void Say(const std::string& line) {
    if (!options_.quiet) sinks_.report(line);
  }

  int Outcome() {
    const std::string& shown = shown_;
    if (missing_in_) {
      sinks_.report(shown + ": not found in " + Directory(*missing_in_) +
                    ": a run would start the main program at once, converting nothing" +
                    FatalEnd());
      return hand_off_fails_ ? kCheckRunWouldStop : kCheckTrouble;
    }
    std::string line =
        shown + ": a run would append " + Counted(face_.records(), "record", "records");
    if (stop_) {
      line += ", then stop ";
      line += StageWords(stop_->stage);
      if (stop_->stage == RunStage::kLines) line += " " + std::to_string(face_.stop_line());
      line += " with " + ErrorWords(stop_->error.number());
    }
    line += FatalEnd();
    line += "; " + Counted(face_.lines_read(), "line", "lines") + " read, " +
            Counted(face_.errors(), "error", "errors") + ", " +
            Counted(face_.warnings(), "warning", "warnings");
    sinks_.report(line);
    if (stop_ || hand_off_fails_) return kCheckRunWouldStop;
    return options_.strict && face_.warnings() != 0 ? kCheckRunWouldStop : kCheckClean;
  }

  const CheckOptions& options_;
  const CheckSinks& sinks_;
  const std::string name_;
  const std::string shown_;
  CheckFace face_;
  std::optional<Stop> stop_;
  std::optional<std::string> missing_in_;
  bool hand_off_fails_ = false;
};

}  // namespace

int CheckRun(const CheckOptions& options, const CheckSinks& sinks) {
  const std::optional<std::string> typed = TypedAtPrompt(options.setup_file);
  if (!typed) {
    sinks.report(Escape(options.setup_file, EscapeStyle::kName) +
                 ": a run would be broken off at the prompt (Ctrl+C), converting nothing");
    return kCheckRunWouldStop;
  }
  return RunCheck(options, sinks, *typed).Check();
}

}  // namespace setupcnv
