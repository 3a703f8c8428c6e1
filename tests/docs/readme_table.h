#pragma once
// The README read as a user reads it: its tables, row by row, so that tests can hold each
// table to the code it describes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"

namespace setupcnv::readme {

// A table row's cells, trimmed, with backslash escapes undone.
using Row = std::vector<std::string>;

using testing::ReadFile;

inline std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The first `code span` of a cell, or the cell itself when it has none.
inline std::string Code(const std::string& cell) {
  const std::size_t open = cell.find('`');
  if (open == std::string::npos) return cell;
  return cell.substr(open + 1, cell.find('`', open + 1) - open - 1);
}

inline Row Cells(const std::string& line) {
  Row cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      cell += line[++i];
    } else if (line[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The rows of the README table whose heading row is `heading`, exactly as written there.
inline std::vector<Row> Table(std::string_view heading) {
  std::istringstream readme(ReadFile(SETUPCNV_SOURCE_DIR "/README.md"));
  std::vector<Row> rows;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (!found) {
      found = line == heading;
      continue;
    }
    if (!line.starts_with('|')) break;
    if (!line.starts_with("|---")) rows.push_back(Cells(line));
  }
  EXPECT_TRUE(found) << "no table headed " << heading;
  return rows;
}

}  // namespace setupcnv::readme
