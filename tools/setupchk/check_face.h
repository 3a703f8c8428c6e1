#pragma once
// setupchk's face of the run: it reads what the engine reports as the run's
// stages go by and says it, adding what a user should know that does not
// stop a run (notes and warnings). It decides no outcome: the error the
// engine ends with is the run's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_observer.h"
#include "line_warnings.h"

namespace setupcnv {

// Where the run was when it stopped, as the summary says it.
enum class RunStage { kConfig, kDataFiles, kOpeningSetupFile, kLines, kHandOff };

class CheckFace final : public RunObserver {
 public:
  using Sink = std::function<void(const std::string&)>;

  // `typed` is what the prompt takes, `name` the setup file the run takes for it.
  CheckFace(std::string typed, std::string name, Sink say)
      : typed_(std::move(typed)), name_(std::move(name)), say_(std::move(say)) {}

  void Starting() override {}
  void ConfigRead(const ConfigFileFacts& facts) override;
  void DataFilesOpened(const RaceSetupFacts& race_setup) override;
  std::string AskSetupFileName() override { return typed_; }
  void SetupFileOpened(std::string_view /*name*/,
                       std::optional<std::int64_t> regular_size) override {
    stage_ = RunStage::kLines;
    setup_file_size_ = regular_size;
  }
  void LineRead(std::int64_t line_number, std::string_view line) override;
  void LineDone(std::int64_t line_number, std::string_view line, bool converted) override;
  void RecordAppended(std::int64_t /*line_number*/) override { ++records_; }
  bool KeepsGoing() const override { return true; }
  void LineFailed(const LineFailure& failure, const RunError& error) override;

  // The bytes of the setup file as the run reads them.
  void Watch(const std::uint8_t* bytes, std::size_t count);

  // A note on a stage, said before the setup file's lines (but after a
  // warning about the whole file).
  void Note(std::string line) { stage_findings_.push_back(std::move(line)); }
  void StageWarning(std::string line);
  // An error that stops a run outside the lines: it is said with the notes.
  void StageError(const RunError& error);
  // Says what is still held back; the report's end.
  void SayStageFindings();
  // The end of the data reached without an error: a Ctrl-Z before it is told.
  void EndOfData();

  void set_stage(RunStage stage) { stage_ = stage; }
  RunStage stage() const { return stage_; }
  std::int64_t records() const { return records_; }
  std::int64_t lines_read() const { return lines_read_; }
  std::int64_t errors() const { return errors_; }
  std::int64_t warnings() const { return warnings_; }
  std::int64_t stop_line() const { return stop_line_; }
  bool read_whole() const { return read_whole_; }

 private:
  void FirstLine(std::string_view line, bool too_long);
  void Warning(const std::string& line);

  const std::string typed_;
  const std::string name_;
  const Sink say_;
  RunStage stage_ = RunStage::kConfig;
  std::vector<std::string> stage_findings_;
  SetupFileFacts facts_;
  std::int64_t records_ = 0;
  std::int64_t lines_read_ = 0;
  std::int64_t errors_ = 0;
  std::int64_t warnings_ = 0;
  std::int64_t stop_line_ = 0;
  bool read_whole_ = true;
  std::optional<std::int64_t> setup_file_size_;
  // What only the raw bytes show: whether a CR comes before the first Ctrl-Z, and where it is.
  std::int64_t delivered_ = 0;
  bool has_cr_ = false;
  std::optional<std::int64_t> ctrl_z_at_;
};

}  // namespace setupcnv
