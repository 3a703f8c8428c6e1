/*
 * Both functions build plain text for a report: one names a file and line, the other a column
 * range and the bytes found there.
 */
#include "record/setup_where.h"

#include "errors/escape.h"

namespace setupcnv {

std::string SetupLineWhere(std::string_view file_name, std::int64_t line_number) {
  std::string where = Escape(file_name, EscapeStyle::kName);
  where.append(":").append(std::to_string(line_number));
  return where;
}

std::string ColumnsWhere(const SetupColumns& columns, std::string_view line) {
  std::string where = columns.length == 1 ? "column " : "columns ";
  where += std::to_string(columns.column);
  // A lone column such as 217 has no range; two from 229 read 229-230.
  if (columns.length != 1) where.append("-").append(std::to_string(columns.LastColumn()));
  where.append(" (").append(columns.name).append(") ");
  where += Escape(columns.In(line), EscapeStyle::kQuotedBytes);
  return where;
}

}  // namespace setupcnv
