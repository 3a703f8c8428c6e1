#include "check_face.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "config/data_files.h"
#include "errors/counted.h"
#include "errors/escape.h"
#include "files/text_reader.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

constexpr char kCr = '\r';
constexpr char kCtrlZ = 26;

std::string FileName(const std::string& host_path) {
  return Escape(std::filesystem::path(host_path).filename().string(), EscapeStyle::kName);
}

}  // namespace

void CheckFace::ConfigRead(const ConfigFileFacts& facts) {
  // stage_ names the step now under way, so a stop after this callback counts as one in the data
  // files.
  stage_ = RunStage::kDataFiles;
  const std::string name = facts.created ? std::string(kConfigFileName) : facts.host_path;
  if (facts.created) {
    Note(FileName(name) + ": note: not found; a run would create it empty and read its record as " +
         std::to_string(kConfigRecordLength) + " zero bytes");
  } else if (facts.length < kConfigRecordLength) {
    Note(FileName(name) + ": note: " + std::to_string(facts.length) + " of the record's " +
         std::to_string(kConfigRecordLength) + " bytes; a run reads the rest as zero bytes");
  }
}

void CheckFace::DataFilesOpened(const RaceSetupFacts& race_setup) {
  stage_ = RunStage::kOpeningSetupFile;
  const std::int64_t tail = race_setup.length % kRaceSetupRecordLength;
  if (tail == 0) return;
  StageWarning(FileName(race_setup.host_path) + ": warning: it ends in " +
               Counted(tail, "byte", "bytes") +
               " of an incomplete record, which the next record writes over");
}

// ctrl_z_at_ counts from 0 over all chunks: with 512 bytes delivered before, a Ctrl-Z at index 10
// of this chunk gives 522. After the first one only delivered_ still changes, so a CR behind it
// does not count.
void CheckFace::Watch(const std::uint8_t* bytes, std::size_t count) {
  if (!ctrl_z_at_) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    const void* ctrl_z = std::memchr(text, kCtrlZ, count);
    const std::size_t data = ctrl_z ? static_cast<const char*>(ctrl_z) - text : count;
    if (std::memchr(text, kCr, data) != nullptr) has_cr_ = true;
    if (ctrl_z) ctrl_z_at_ = delivered_ + static_cast<std::int64_t>(data);
  }
  delivered_ += static_cast<std::int64_t>(count);
}

void CheckFace::LineRead(std::int64_t line_number, std::string_view line) {
  if (line_number == 1) FirstLine(line, false);
}

void CheckFace::LineDone(std::int64_t line_number, std::string_view line, bool converted) {
  ++lines_read_;
  for (const std::string& warning : LineWarnings(line, facts_, converted))
    Warning(SetupLineWhere(name_, line_number) + ": warning: " + warning);
}

void CheckFace::LineFailed(const LineFailure& failure, const RunError& error) {
  const std::int64_t line_number = failure.line_number;
  if (failure.step == LineStep::kRead) {
    read_whole_ = false;
    if (line_number == 1) FirstLine(failure.line, true);
  }
  ++errors_;
  if (failure.stops_run) stop_line_ = line_number;
  std::string finding = DiagnosticLine(error);
  if (finding.empty()) finding = ErrorWords(error.number());
  // The record's write names its file, not the line: the line is put before it.
  if (failure.step == LineStep::kAppend)
    finding = SetupLineWhere(name_, line_number) + ": " + finding;
  say_(finding);
}

// A file without a CR is one line to a run, however many LFs it holds.
void CheckFace::FirstLine(std::string_view line, bool too_long) {
  const auto line_feeds = static_cast<std::int64_t>(std::count(line.begin(), line.end(), '\n'));
  facts_.unix_line_ends = line_feeds != 0 && !has_cr_;
  if (facts_.unix_line_ends) {
    std::string warning = Escape(name_, EscapeStyle::kName) +
                          ": warning: Unix line ends (LF alone, no CR): a run reads ";
    if (too_long) {
      warning += "the whole file as one line, and its first " +
                 Counted(line_feeds, "line", "lines") + " already make that line longer than " +
                 std::to_string(kTextLineLimit - 1) + " characters";
    } else {
      // At least one LF is present here, so back() has a character to read. Text after the last LF
      // is one more line: "a\nb" and "a\nb\n" both count 2.
      const std::int64_t lines = line_feeds + (line.back() == '\n' ? 0 : 1);
      warning += "the whole file as one line, so " + Counted(lines, "line", "lines") +
                 " would become 1 record, and all past its column 230 is ignored";
    }
    Warning(warning + "; convert it with unix2dos");
  }
  SayStageFindings();
}

void CheckFace::StageWarning(std::string line) {
  // Counted at once, though the line itself waits in stage_findings_.
  ++warnings_;
  Note(std::move(line));
}

void CheckFace::StageError(const RunError& error) {
  ++errors_;
  const std::string line = DiagnosticLine(error);
  Note(line.empty() ? Escape(name_, EscapeStyle::kName) + ": " + ErrorWords(error.number()) : line);
}

void CheckFace::SayStageFindings() {
  for (const std::string& line : stage_findings_) say_(line);
  stage_findings_.clear();
}

void CheckFace::EndOfData() {
  const std::optional<std::int64_t> at = ctrl_z_at_;
  const std::optional<std::int64_t> file_size = setup_file_size_;
  // A Ctrl-Z that is the last byte hides nothing: in a file of 100 bytes, offset 99 gives 100 >=
  // 100 and no warning, while offset 79 is told as byte 80 with 20 bytes after it. Without a known
  // size this test is skipped.
  if (!read_whole_ || !at || (file_size && *at + 1 >= *file_size)) return;
  std::string warning = Escape(name_, EscapeStyle::kName) + ": warning: a Ctrl-Z (byte " +
                        std::to_string(*at + 1) + " of the file) ends the data: ";
  warning += file_size ? "the " + Counted(*file_size - *at - 1, "byte", "bytes") + " after it are"
                       : "what follows it is";
  warning += " never read, and line " + std::to_string(lines_read_) + " is the last a run reads";
  Warning(warning);
}

void CheckFace::Warning(const std::string& line) {
  ++warnings_;
  say_(line);
}

}  // namespace setupcnv
