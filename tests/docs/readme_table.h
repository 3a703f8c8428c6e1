#pragma once
// The README and the pages under doc/ read as a user reads them: their tables, row by row, and
// their example blocks, so that tests can hold each to the code it describes.

#include <gtest/gtest.h>

#include <cstdlib>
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

// A page by its path in the source tree: "README.md", "doc/errors.md".
inline std::string PagePath(std::string_view page) {
  return std::string(SETUPCNV_SOURCE_DIR "/").append(page);
}

// The rows of the table in `page` whose heading row is `heading`, exactly as written there.
inline std::vector<Row> Table(std::string_view page, std::string_view heading) {
  std::istringstream readme(ReadFile(PagePath(page)));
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
  EXPECT_TRUE(found) << "no table headed " << heading << " in " << page;
  return rows;
}

// An example block: the fenced block that follows the comment line `<!-- name: ... -->`.
struct Block {
  std::vector<std::string> before;  // the page's lines up to the fence that opens the block
  std::vector<std::string> lines;   // the block's own lines
  std::vector<std::string> after;   // from the fence that closes it
};

inline Block FindBlock(std::string_view page, std::string_view name) {
  std::istringstream text(ReadFile(PagePath(page)));
  const std::string marker = "<!-- " + std::string(name) + ":";
  Block block;
  enum { kBefore, kFence, kInside, kAfter } where = kBefore;
  for (std::string line; std::getline(text, line);) {
    if (where == kInside && line == "```") where = kAfter;
    if (where == kInside) {
      block.lines.push_back(line);
    } else {
      (where == kAfter ? block.after : block.before).push_back(line);
    }
    if (where == kFence) where = line.starts_with("```") ? kInside : kBefore;
    if (where == kBefore && line.starts_with(marker)) where = kFence;
  }
  EXPECT_EQ(where, kAfter) << "no block " << name << " in " << page;
  return block;
}

// Asked for by `make readme-examples`: the blocks are written from what the program does now,
// instead of compared with it.
inline bool UpdatingBlocks() { return std::getenv("SETUPCNV_UPDATE_README") != nullptr; }

// Puts `lines` in place of the block's own lines in `page`.
inline void RewriteBlock(std::string_view page, const Block& block,
                         const std::vector<std::string>& lines) {
  std::string text;
  for (const auto* part : {&block.before, &lines, &block.after})
    for (const std::string& line : *part) text += line + "\n";
  testing::WriteFile(PagePath(page), text);
}

}  // namespace setupcnv::readme
