// rsdump: lists the race set-up records of a racesetu.fil, as a table or as CSV,
// so a converted file can be checked by eye or by a script.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "record/setup_record.h"

namespace setupcnv {
namespace {

constexpr int kExitReadFailed = 1;
constexpr int kExitIncompleteRecord = 2;
constexpr int kExitUsage = 64;

constexpr std::string_view kUsage = "usage: rsdump [--csv] RACESETU.FIL\n";

constexpr SetupField kShownFields[] = {
    SetupField::kRaceLabel, SetupField::kRaceNumber, SetupField::kLineCode1,
    SetupField::kLineCode2, SetupField::kConfigCode, SetupField::kName1,
    SetupField::kName2,     SetupField::kName3,      SetupField::kName4,
    SetupField::kName5,     SetupField::kName6,      SetupField::kName7,
    SetupField::kName8,     SetupField::kName9,      SetupField::kSetupStamp,
};
constexpr std::string_view kRecordHeading = "Record";
constexpr std::size_t kRecordColumnWidth = 7;

// Control bytes and bytes from 0x80 up (the PC character set) would garble a
// terminal or a CSV reader; the backslash is escaped so the escapes stay unique.
void AppendReadable(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string Shown(const RaceSetupRecord& record, SetupField field) {
  if (LayoutOf(field).kind == FieldKind::kInt16) return std::to_string(ReadInt16(record, field));
  std::string text;
  AppendReadable(text, FieldText(record, field));
  return text;
}

std::size_t ColumnWidth(SetupField field) {
  const RecordField& layout = LayoutOf(field);
  const std::size_t value_width = layout.kind == FieldKind::kInt16 ? 6 : layout.width;
  return std::max(layout.name.size(), value_width);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  const std::size_t padding = width > text.size() ? width - text.size() : 0;
  if (right) out.append(padding, ' ');
  out += text;
  if (!right) out.append(padding, ' ');
}

void AppendCsvField(std::string& out, std::string_view text) {
  const bool quoted = text.find_first_of(",\"") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

class Lister {
 public:
  explicit Lister(bool csv) : csv_(csv) {}

  void Heading() {
    line_.clear();
    if (csv_) {
      line_ += kRecordHeading;
      for (const SetupField field : kShownFields) (line_ += ',') += LayoutOf(field).name;
    } else {
      AppendPadded(line_, kRecordHeading, kRecordColumnWidth, true);
      for (const SetupField field : kShownFields) {
        line_ += "  ";
        AppendPadded(line_, LayoutOf(field).name, ColumnWidth(field), false);
      }
    }
    Emit();
  }

  void Row(std::int32_t number, const RaceSetupRecord& record) {
    line_.clear();
    if (csv_) {
      line_ += std::to_string(number);
      for (const SetupField field : kShownFields) {
        line_ += ',';
        AppendCsvField(line_, Shown(record, field));
      }
    } else {
      AppendPadded(line_, std::to_string(number), kRecordColumnWidth, true);
      for (const SetupField field : kShownFields) {
        line_ += "  ";
        // Padding the trimmed text keeps the columns lined up when escapes
        // have made a field longer than its bytes.
        std::string shown = Shown(record, field);
        shown.erase(shown.find_last_not_of(' ') + 1);
        const bool number_field = LayoutOf(field).kind == FieldKind::kInt16;
        AppendPadded(line_, shown, ColumnWidth(field), number_field);
      }
    }
    Emit();
  }

 private:
  void Emit() {
    if (!csv_) line_.erase(line_.find_last_not_of(' ') + 1);
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), stdout);
  }

  bool csv_;
  std::string line_;
};

int Dump(const char* path, bool csv) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "rsdump: %s: %s\n", path, std::strerror(errno));
    return kExitReadFailed;
  }
  Lister lister(csv);
  lister.Heading();
  RaceSetupRecord record;
  std::int32_t whole = 0;
  std::size_t got = 0;
  while ((got = std::fread(record.bytes.data(), 1, record.bytes.size(), file)) ==
         record.bytes.size()) {
    lister.Row(++whole, record);
  }
  const bool failed = std::ferror(file) != 0;
  const int read_error = errno;
  std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "rsdump: %s: %s\n", path, std::strerror(read_error));
    return kExitReadFailed;
  }
  if (got != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "rsdump: %s: %zu bytes of an incomplete record follow the %d whole %s\n",
                 path, got, static_cast<int>(whole), whole == 1 ? "record" : "records");
    return kExitIncompleteRecord;
  }
  return 0;
}

int Main(int argc, char** argv) {
  bool csv = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    if (argument == "--csv") {
      csv = true;
    } else if (argument.starts_with('-') || path != nullptr) {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
      return kExitUsage;
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
  return Dump(path, csv);
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
