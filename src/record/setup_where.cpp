#include "record/setup_where.h"

namespace setupcnv {

std::string SetupLineWhere(std::string_view file_name, std::int64_t line_number) {
  std::string where(file_name);
  where.append(":").append(std::to_string(line_number));
  return where;
}

std::string ColumnsWhere(const SetupColumns& columns, std::string_view line) {
  std::string where = columns.length == 1 ? "column " : "columns ";
  where += std::to_string(columns.column);
  if (columns.length != 1) where.append("-").append(std::to_string(columns.LastColumn()));
  where.append(" (").append(columns.name).append(") ");
  where += QuotedText(columns.In(line));
  return where;
}

std::string QuotedText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.append(1, '\\').append(1, c);
    } else if (byte < 0x20 || byte >= 0x7F) {
      quoted.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0x0F]);
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace setupcnv
