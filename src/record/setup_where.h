#pragma once
// Where in a setup file something is wrong, said the way a compiler says it:
// "SETUP.TXT:3" for the line, `columns 229-230 (race number) "-%"` for the
// columns and what they hold. The run's diagnostic line and setupchk's report
// both use these, so the two read alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "record/setup_line.h"

namespace setupcnv {

std::string SetupLineWhere(std::string_view file_name, std::int64_t line_number);

std::string ColumnsWhere(const SetupColumns& columns, std::string_view line);

}  // namespace setupcnv
