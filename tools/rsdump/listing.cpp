#include "listing.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "charset/cp437.h"
#include "errors/counted.h"
#include "errors/escape.h"

namespace setupcnv {
namespace {

// The fields of the wide, CSV and JSON listings: every one but the zero fills, in the order of
// the record, so that a script reads the same columns from any of them.
constexpr auto kListedFields = [] {
  std::array<SetupField, kRaceSetupLayout.size()> fields{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < kRaceSetupLayout.size(); ++i)
    if (kRaceSetupLayout[i].kind != FieldKind::kZeroBytes) fields[count++] = SetupField(i);
  return std::pair(fields, count);
}();
constexpr std::span<const SetupField> kShownFields(kListedFields.first.data(),
                                                   kListedFields.second);
constexpr std::string_view kRecordHeading = "Record";

bool IsNumber(SetupField field) { return LayoutOf(field).kind == FieldKind::kInt16; }

// A field as shown, and how many terminal columns it takes: one per byte, since every byte
// becomes one glyph, or is a byte of printable ASCII.
struct Cell {
  static Cell Of(std::string ascii) {
    const std::size_t width = ascii.size();
    return {std::move(ascii), width};
  }

  std::string text;
  std::size_t width = 0;
};

std::string_view StoredText(const RaceSetupRecord& record, SetupField field, bool raw) {
  std::string_view bytes = FieldText(record, field);
  if (!raw) bytes = bytes.substr(0, bytes.find_last_not_of(' ') + 1);
  return bytes;
}

Cell Shown(const RaceSetupRecord& record, SetupField field, const ListingOptions& options) {
  if (IsNumber(field)) return Cell::Of(std::to_string(ReadInt16(record, field)));
  const std::string_view bytes = StoredText(record, field, options.raw);
  if (!options.raw) return {Cp437ToUtf8(bytes), bytes.size()};
  return Cell::Of(options.escape_raw ? Escape(bytes, EscapeStyle::kBytes) : std::string(bytes));
}

void AppendPadded(std::string& out, const Cell& cell, std::size_t width, bool right) {
  const std::size_t padding = width > cell.width ? width - cell.width : 0;
  if (right) out.append(padding, ' ');
  out += cell.text;
  if (!right) out.append(padding, ' ');
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  AppendPadded(out, Cell::Of(std::string(text)), width, right);
}

// Lines are built with padding after every field; what pads the last one goes.
void EndLine(std::string& out) {
  out.erase(out.find_last_not_of(' ') + 1);
  out += '\n';
}

std::string Count(std::int32_t count) { return Counted(count, "record", "records") + "\n"; }

// Record N: the codes and numbers on one line, then the nine names three to a line, each in
// the 20 columns of its field. At most 80 columns, whatever the bytes, but for raw texts
// escaped for a terminal.
class BlockListing final : public Listing {
 public:
  explicit BlockListing(const ListingOptions& options) : options_(options) {}

  std::string Record(std::int32_t number, const RaceSetupRecord& record) override {
    std::string out = "Record " + std::to_string(number) + "  ";
    Field(out, "", SetupField::kRaceLabel, record);
    Field(out, "  race ", SetupField::kRaceNumber, record);
    Field(out, "  line ", SetupField::kLineCode1, record);
    Field(out, " ", SetupField::kLineCode2, record);
    Field(out, "  config ", SetupField::kConfigCode, record);
    Field(out, "  stamp ", SetupField::kSetupStamp, record);
    EndLine(out);
    for (int row = 0; row < kNameCount / kNamesPerLine; ++row) {
      out += ' ';
      for (int k = row * kNamesPerLine + 1; k <= (row + 1) * kNamesPerLine; ++k) {
        out += ' ' + std::to_string(k) + ' ';
        Field(out, "", NameField(k), record);
        out += ' ';
      }
      EndLine(out);
    }
    out += '\n';
    return out;
  }

  std::string Ending(std::int32_t count) override { return Count(count); }

 private:
  static constexpr int kNamesPerLine = 3;
  static constexpr std::size_t kNumberWidth = 3;  // two setup columns give -9 to 99

  // Texts keep the width of their field, so a blank code still takes its place; numbers line
  // up on the right.
  void Field(std::string& out, std::string_view label, SetupField field,
             const RaceSetupRecord& record) const {
    out += label;
    const bool number = IsNumber(field);
    AppendPadded(out, Shown(record, field, options_),
                 number ? kNumberWidth : static_cast<std::size_t>(LayoutOf(field).width), number);
  }

  ListingOptions options_;
};

// One row per record with every shown field in a column of its own: wider than a terminal,
// for a pager or a file.
class WideListing final : public Listing {
 public:
  explicit WideListing(const ListingOptions& options) : options_(options) {}

  std::string Heading() override {
    std::string out;
    AppendPadded(out, kRecordHeading, kRecordColumnWidth, true);
    for (const SetupField field : kShownFields) {
      out += "  ";
      AppendPadded(out, LayoutOf(field).name, ColumnWidth(field), false);
    }
    EndLine(out);
    return out;
  }

  std::string Record(std::int32_t number, const RaceSetupRecord& record) override {
    std::string out;
    AppendPadded(out, std::to_string(number), kRecordColumnWidth, true);
    for (const SetupField field : kShownFields) {
      out += "  ";
      AppendPadded(out, Shown(record, field, options_), ColumnWidth(field), IsNumber(field));
    }
    EndLine(out);
    return out;
  }

  std::string Ending(std::int32_t count) override { return Count(count); }

 private:
  static constexpr std::size_t kRecordColumnWidth = 7;

  static std::size_t ColumnWidth(SetupField field) {
    const RecordField& layout = LayoutOf(field);
    const std::size_t value_width =
        layout.kind == FieldKind::kInt16 ? 6 : static_cast<std::size_t>(layout.width);
    return std::max(layout.name.size(), value_width);
  }

  ListingOptions options_;
};

class CsvListing final : public Listing {
 public:
  explicit CsvListing(const ListingOptions& options) : options_(options) {}

  std::string Heading() override {
    std::string out(kRecordHeading);
    for (const SetupField field : kShownFields) (out += ',') += LayoutOf(field).name;
    out += '\n';
    return out;
  }

  std::string Record(std::int32_t number, const RaceSetupRecord& record) override {
    std::string out = std::to_string(number);
    for (const SetupField field : kShownFields) {
      out += ',';
      AppendField(out, Shown(record, field, options_).text);
    }
    out += '\n';
    return out;
  }

 private:
  // Blanks at either end are quoted too, so that no reader can take them for layout.
  static void AppendField(std::string& out, std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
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

  ListingOptions options_;
};

// One object a line.
class JsonListing final : public Listing {
 public:
  explicit JsonListing(bool raw) : raw_(raw) {}

  std::string Record(std::int32_t number, const RaceSetupRecord& record) override {
    std::string out = "{\"" + std::string(kRecordHeading) + "\":" + std::to_string(number);
    for (const SetupField field : kShownFields) {
      out += ",\"";
      out += LayoutOf(field).name;
      out += "\":";
      if (IsNumber(field)) {
        out += std::to_string(ReadInt16(record, field));
      } else {
        AppendString(out, record, field);
      }
    }
    out += "}\n";
    return out;
  }

 private:
  // Raw texts give each byte as the code point of the same number, so a script gets the exact
  // bytes back by taking every character as one byte.
  void AppendString(std::string& out, const RaceSetupRecord& record, SetupField field) const {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view bytes = StoredText(record, field, raw_);
    const std::string text = raw_ ? std::string(bytes) : Cp437ToUtf8(bytes);
    out += '"';
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        (out += '\\') += c;
      } else if (byte < 0x20 || (raw_ && byte >= 0x7F)) {
        ((out += "\\u00") += kHex[byte >> 4]) += kHex[byte & 0x0F];
      } else {
        out += c;
      }
    }
    out += '"';
  }

  bool raw_;
};

}  // namespace

std::unique_ptr<Listing> MakeListing(const ListingOptions& options) {
  switch (options.format) {
    case ListingFormat::kWide:
      return std::make_unique<WideListing>(options);
    case ListingFormat::kCsv:
      return std::make_unique<CsvListing>(options);
    case ListingFormat::kJson:
      return std::make_unique<JsonListing>(options.raw);
    case ListingFormat::kBlocks:
      break;
  }
  return std::make_unique<BlockListing>(options);
}

}  // namespace setupcnv
