#include "setup_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "errors/error_scope.h"
#include "errors/run_error.h"
#include "files/text_reader.h"
#include "line_warnings.h"
#include "record/convert_setup_line.h"
#include "record/setup_record.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::size_t count = std::min(capacity, bytes_.size());
    if (count != 0) std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

TextReader ReaderOf(std::string_view bytes) {
  return TextReader(std::make_unique<MemorySource>(bytes), kBufferSize);
}

// The line a Ctrl-Z stands in: the lines read from the bytes before it with an
// ordinary byte put in its place, which joins the line the Ctrl-Z cut or
// begins one of its own.
std::int64_t LineOfByte(std::string_view bytes, std::size_t at) {
  std::string before(bytes.substr(0, at));
  before += 'x';
  TextReader reader = ReaderOf(before);
  std::string line;
  std::int64_t lines = 0;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    ++lines;
  }
  return lines;
}

class Checker {
 public:
  Checker(const std::string& name, const ConfigRecord& config,
          const std::function<void(const std::string&)>& report)
      : name_(name), config_(config), report_(report) {}

  CheckSummary Check(const std::string& bytes) {
    facts_.has_cr = bytes.find('\r') != std::string::npos;
    TextReader reader = ReaderOf(bytes);
    std::int64_t line_number = 0;
    // As the run reads: a first line always, then while the file is not at its end.
    do {
      ++line_number;
      ErrorScope where([&] { return SetupLineWhere(name_, line_number); });
      try {
        reader.ReadLine(line_);
      } catch (const RunError& error) {
        // The reader is left inside the line: nothing after it can be read.
        Error(line_number, error);
        break;
      }
      ++summary_.lines_read;
      CheckLine(line_number);
    } while (!reader.AtEnd());
    CheckCtrlZ(bytes);
    return summary_;
  }

 private:
  void CheckLine(std::int64_t line_number) {
    bool converted = true;
    try {
      ConvertSetupLine(line_, config_, record_);
    } catch (const RunError& error) {
      Error(line_number, error);
      converted = false;
    }
    if (converted && summary_.stop_line == 0) ++summary_.records;
    for (const std::string& warning : LineWarnings(line_, facts_, converted))
      Warning(line_number, warning);
  }

  void CheckCtrlZ(const std::string& bytes) {
    const std::size_t at = bytes.find(kCtrlZ);
    if (at == std::string::npos || at + 1 == bytes.size()) return;
    std::int64_t line_number = 0;
    try {
      line_number = LineOfByte(bytes, at);
    } catch (const RunError&) {
      // A line too long to read stopped the check before this: the count stays as far as it got.
      line_number = summary_.lines_read + 1;
    }
    const std::size_t after = bytes.size() - at - 1;
    Warning(line_number, "a Ctrl-Z (byte " + std::to_string(at + 1) +
                             " of the file) ends the data: the " + std::to_string(after) +
                             (after == 1 ? " byte" : " bytes") + " after it are never read");
  }

  void Error(std::int64_t line_number, const RunError& error) {
    ++summary_.errors;
    if (summary_.stop_line == 0) {
      summary_.stop_line = line_number;
      summary_.stop_error = error.number();
    }
    report_(DiagnosticLine(error));
  }

  void Warning(std::int64_t line_number, const std::string& text) {
    ++summary_.warnings;
    report_(SetupLineWhere(name_, line_number) + ": warning: " + text);
  }

  const std::string& name_;
  const ConfigRecord& config_;
  const std::function<void(const std::string&)>& report_;
  SetupFileFacts facts_;
  CheckSummary summary_;
  std::string line_;
  RaceSetupRecord record_;
};

}  // namespace

CheckSummary CheckSetupFile(const std::string& name, const std::string& bytes,
                            const ConfigRecord& config,
                            const std::function<void(const std::string&)>& report) {
  return Checker(name, config, report).Check(bytes);
}

}  // namespace setupcnv
