/*
 * Collects the warnings of one setup line by passing a shared list through four checks in a fixed
 * order: line feeds, length, race number, UTF-8. A check adds at most one sentence, so repeated
 * findings are counted rather than listed. The facts about the whole file silence the line feed
 * and over-length warnings when LFs are its line ends.
 */
#include "line_warnings.h"

#include <algorithm>
#include <cstddef>

#include "errors/utf8.h"
#include "record/numeric_value.h"
#include "record/setup_line.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void LineFeeds(std::string_view line, const SetupFileFacts& facts,
               std::vector<std::string>& warnings) {
  const auto count = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n'));
  if (count == 0 || facts.unix_line_ends) return;
  warnings.push_back(Counted(count, "line feed", "line feeds") +
                     " inside the line: an LF alone does not end a line, only a CR or CR LF "
                     "does");
}

void Length(std::string_view line, const SetupFileFacts& facts,
            std::vector<std::string>& warnings) {
  // The three cases exclude one another, and a line of exactly the full length gets no warning.
  // With a full length of 230, a line of 235 bytes is told of 5 bytes past column 230.
  if (line.empty()) {
    warnings.emplace_back("empty line: it becomes a blank record");
  } else if (line.size() < kSetupLineLength) {
    std::string warning = "line of " + Counted(line.size(), "column", "columns") +
                          ", shorter than " + std::to_string(kSetupLineLength) +
                          ": the columns it lacks read as blank";
    // Columns count from 1, so a line shorter than the race number's first column holds none of
    // it.
    if (line.size() < kRaceNumberColumns.column) warning += ", the race number as 0";
    warnings.push_back(std::move(warning));
  } else if (line.size() > kSetupLineLength && !facts.unix_line_ends) {
    warnings.push_back(Counted(line.size() - kSetupLineLength, "byte", "bytes") + " past column " +
                       std::to_string(kSetupLineLength) + ", which a run ignores");
  }
}

// A 0 among the digits the number is read from shows when it turns into a 1;
// the change cannot touch a type suffix, so no error is raised that the
// conversion did not raise already.
bool ReadsAsNoNumber(std::string_view text) {
  // Zero is ambiguous here: it is the value of a real 0 and of text without a number. Text "00"
  // becomes "11", which has a value, so it is a number; "AB" stays as it is, gives 0 again and is
  // reported.
  if (NumericValue(text) != 0) return false;
  std::string ones(text);
  std::replace(ones.begin(), ones.end(), '0', '1');
  return NumericValue(ones) == 0;
}

void RaceNumber(std::string_view line, std::vector<std::string>& warnings) {
  // A line that ends before the race number has had its warning for that.
  if (line.size() < kRaceNumberColumns.column) return;
  if (!ReadsAsNoNumber(kRaceNumberColumns.In(line))) return;
  warnings.push_back(ColumnsWhere(kRaceNumberColumns, line) +
                     " is not a number: the race number becomes 0");
}

// The length of the UTF-8 sequence of two to four bytes that begins at `at`, or 0.
std::size_t Utf8SequenceAt(std::string_view line, std::size_t at) {
  const std::size_t length = Utf8CharacterAt(line.substr(at)).length;
  return length >= 2 ? length : 0;
}

void Utf8(std::string_view line, std::vector<std::string>& warnings) {
  std::size_t count = 0;
  std::size_t first = 0;
  for (std::size_t at = 0; at < line.size();) {
    // A sequence is stepped over whole, so its later bytes are not counted again; any other byte
    // advances the scan by one.
    const std::size_t length = Utf8SequenceAt(line, at);
    if (length == 0) {
      ++at;
      continue;
    }
    // Offsets count from 0 and columns from 1: a sequence right after "AB" is at offset 2 and
    // reported at column 3.
    if (count++ == 0) first = at + 1;
    at += length;
  }
  if (count == 0) return;
  std::string warning = Counted(count, "UTF-8 sequence", "UTF-8 sequences");
  warning += count == 1 ? " at column " : " (the first at column ";
  warning += std::to_string(first);
  if (count != 1) warning += ")";
  warning +=
      ": a run takes each of its bytes for a code page 437 character, so the columns "
      "after it shift";
  warnings.push_back(std::move(warning));
}

}  // namespace

std::vector<std::string> LineWarnings(std::string_view line, const SetupFileFacts& facts,
                                      bool converted) {
  std::vector<std::string> warnings;
  LineFeeds(line, facts, warnings);
  Length(line, facts, warnings);
  if (converted) RaceNumber(line, warnings);
  Utf8(line, warnings);
  return warnings;
}

}  // namespace setupcnv
