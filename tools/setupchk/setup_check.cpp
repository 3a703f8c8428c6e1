/*
 * Reads the setup lines with the run's own reader and converter and sums up what would be
 * appended. A WatchedSource under the reader notes CR and Ctrl-Z in the raw bytes, which the
 * finished lines no longer show. The Checker takes a line at a time through reading, conversion,
 * the foreseen append and the warnings, adding to one summary. The first error becomes the run's
 * stop; later lines are still checked for errors and warnings but add no records.
 */
#include "setup_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "errors/error_scope.h"
#include "errors/escape.h"
#include "line_warnings.h"
#include "record/convert_setup_line.h"
#include "record/setup_record.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

// The run's own block size for text input.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kLineLimit = 32767;
constexpr char kCr = '\r';
constexpr char kCtrlZ = 26;

// Passes the blocks on, and notes on the way what only the raw bytes show:
// where the first Ctrl-Z is, and whether a CR comes before it.
class WatchedSource final : public ByteSource {
 public:
  explicit WatchedSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::size_t count = source_->Read(buffer, capacity);
    if (!ctrl_z_at_) {
      const auto* bytes = reinterpret_cast<const char*>(buffer);
      const void* ctrl_z = std::memchr(bytes, kCtrlZ, count);
      // Bytes behind the Ctrl-Z are not data, so a CR there must not count as a line end.
      const std::size_t data = ctrl_z ? static_cast<const char*>(ctrl_z) - bytes : count;
      if (std::memchr(bytes, kCr, data) != nullptr) has_cr_ = true;
      // The position counts from 0 over all blocks: with 65536 bytes delivered before and the
      // Ctrl-Z at index 10 of this block, it is 65546. This is why delivered_ grows only
      // afterwards.
      if (ctrl_z) ctrl_z_at_ = delivered_ + static_cast<std::int64_t>(data);
    }
    delivered_ += static_cast<std::int64_t>(count);
    return count;
  }

  bool has_cr() const { return has_cr_; }
  std::optional<std::int64_t> ctrl_z_at() const { return ctrl_z_at_; }

 private:
  std::unique_ptr<ByteSource> source_;
  std::int64_t delivered_ = 0;
  bool has_cr_ = false;
  std::optional<std::int64_t> ctrl_z_at_;
};

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

class Checker {
 public:
  Checker(const std::string& name, const ConfigRecord& config, const AppendLimits& limits,
          const std::function<void(const std::string&)>& report)
      : name_(name), config_(config), limits_(limits), report_(report) {}

  LineSummary Check(SetupInput input, const std::function<void()>& before_lines) {
    auto watched = std::make_unique<WatchedSource>(std::move(input.source));
    // Taken before the move: the reader then owns the object, and the reference is good as long as
    // the reader lives.
    const WatchedSource& source = *watched;
    TextReader reader(std::move(watched), kBufferSize);
    std::int64_t line_number = 0;
    bool read_whole = true;
    // As the run reads: a first line always, then while the file is not at its end.
    do {
      ++line_number;
      std::optional<RunError> failure;
      {
        ErrorScope where([&] { return SetupLineWhere(name_, line_number); });
        try {
          reader.ReadLine(line_);
        } catch (const RunError& error) {
          failure = error;
        }
      }
      if (line_number == 1) {
        UnixLineEnds(failure.has_value(), source.has_cr());
        before_lines();
      }
      if (failure) {
        // The reader is left inside the line: nothing after it can be read.
        Error(line_number, *failure);
        read_whole = false;
        break;
      }
      // A line whose reading failed is not counted as read, though its number is used in the
      // error.
      ++summary_.lines_read;
      CheckLine(line_number);
    } while (!reader.AtEnd());
    // The warning names the last line a run reads, which is known only when reading got to the
    // end.
    if (read_whole) CtrlZ(source.ctrl_z_at(), input.size);
    return summary_;
  }

 private:
  // A file without a CR is one line to a run, however many LFs it holds.
  void UnixLineEnds(bool too_long, bool has_cr) {
    // On a failed read this counts the LFs in the part of the line that line_ holds, so the
    // warning speaks of the first lines.
    const auto line_feeds = static_cast<std::int64_t>(std::count(line_.begin(), line_.end(), '\n'));
    facts_.unix_line_ends = line_feeds != 0 && !has_cr;
    if (!facts_.unix_line_ends) return;
    std::string warning = Escape(name_, EscapeStyle::kName) +
                          ": warning: Unix line ends (LF alone, no CR): a run reads ";
    if (too_long) {
      warning += "the whole file as one line, and its first " +
                 Counted(line_feeds, "line", "lines") + " already make that line longer than " +
                 std::to_string(kLineLimit - 1) + " characters";
    } else {
      // Text after the last LF is one more line: "a\nb\n" and "a\nb" both give 2. There is at
      // least one LF here, so line_ is not empty and back() is allowed.
      const std::int64_t lines = line_feeds + (line_.back() == '\n' ? 0 : 1);
      warning += "the whole file as one line, so " + Counted(lines, "line", "lines") +
                 " would become 1 record, and all past its column 230 is ignored";
    }
    Warning(warning + "; convert it with unix2dos");
  }

  void CheckLine(std::int64_t line_number) {
    bool converted = true;
    try {
      ErrorScope where([&] { return SetupLineWhere(name_, line_number); });
      ConvertSetupLine(line_, config_, record_);
    } catch (const RunError& error) {
      Error(line_number, error);
      converted = false;
    }
    // Conversion goes on after a stop to find further errors, but a run would write nothing more,
    // so no append is counted.
    if (converted && !summary_.stop) Append(line_number);
    for (const std::string& warning : LineWarnings(line_, facts_, converted))
      Warning(SetupLineWhere(name_, line_number) + ": warning: " + warning);
  }

  // The record's write, as far as it can be foreseen.
  void Append(std::int64_t line_number) {
    // The refusal shows at the first record to be written; a file in which no line converts never
    // gets here.
    if (summary_.records == 0 && limits_.refusal) {
      Stop(line_number, *limits_.refusal,
           SetupLineWhere(name_, line_number) + ": " + DiagnosticLine(*limits_.refusal));
    } else if (summary_.records == limits_.room) {
      // With room for 2 records, two lines are counted and the third that converts stops the run;
      // with room for 0, the first does.
      Stop(line_number, RunError(error::kBadRecordNumber, {}),
           SetupLineWhere(name_, line_number) +
               ": error 63 Bad record number (racesetu.fil holds the last record number)");
    } else {
      ++summary_.records;
    }
  }

  void CtrlZ(std::optional<std::int64_t> at, std::optional<std::int64_t> size) {
    // A Ctrl-Z as the very last byte cuts nothing off and gets no warning. In a file of 100 bytes,
    // position 99 is passed over, while position 89 is reported as byte 90 with 10 bytes after it.
    // Without a known size, any Ctrl-Z is reported.
    if (!at || (size && *at + 1 >= *size)) return;
    std::string warning = Escape(name_, EscapeStyle::kName) + ": warning: a Ctrl-Z (byte " +
                          std::to_string(*at + 1) + " of the file) ends the data: ";
    warning += size ? "the " + Counted(*size - *at - 1, "byte", "bytes") + " after it are"
                    : "what follows it is";
    warning +=
        " never read, and line " + std::to_string(summary_.lines_read) + " is the last a run reads";
    Warning(warning);
  }

  void Stop(std::int64_t line_number, const RunError& error, const std::string& finding) {
    ++summary_.errors;
    summary_.stop_line = line_number;
    summary_.stop = error;
    report_(finding);
  }

  // The first error goes through Stop, which fixes the stop line and error for the summary; later
  // ones are counted and reported without moving it.
  void Error(std::int64_t line_number, const RunError& error) {
    if (!summary_.stop) return Stop(line_number, error, DiagnosticLine(error));
    ++summary_.errors;
    report_(DiagnosticLine(error));
  }

  void Warning(const std::string& finding) {
    ++summary_.warnings;
    report_(finding);
  }

  const std::string& name_;
  const ConfigRecord& config_;
  const AppendLimits& limits_;
  const std::function<void(const std::string&)>& report_;
  SetupFileFacts facts_;
  LineSummary summary_;
  // Filled again for each line, and shared by the reading, the conversion and the warnings of that
  // line.
  std::string line_;
  RaceSetupRecord record_;
};

}  // namespace

LineSummary CheckSetupLines(const std::string& name, SetupInput input, const ConfigRecord& config,
                            const AppendLimits& limits,
                            const std::function<void(const std::string&)>& report,
                            const std::function<void()>& before_lines) {
  return Checker(name, config, limits, report).Check(std::move(input), before_lines);
}

}  // namespace setupcnv
