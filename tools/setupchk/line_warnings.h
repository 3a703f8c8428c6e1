#pragma once
// The warnings of one setup line: what converts without an error but is most
// likely not what the writer of the file meant.

#include <string>
#include <string_view>
#include <vector>

namespace setupcnv {

struct SetupFileFacts {
  // No CR before the end of the data: the LFs are the file's line ends, and
  // the warning about them, and about the lines it joins past column 230, is
  // the file's, not a line's.
  bool unix_line_ends = false;
};

// In a fixed order, each a sentence without the file name and line number.
// `line` is a line as the run reads it; `converted` says it converted without
// an error, else its race number is not looked at (its error says enough).
std::vector<std::string> LineWarnings(std::string_view line, const SetupFileFacts& facts,
                                      bool converted);

}  // namespace setupcnv
