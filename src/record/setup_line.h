#pragma once
// The setup line's columns: where each field of a race set-up is cut from a line of the setup
// file. Columns count from 1; a line that ends early gives the empty text for what it lacks.

#include <array>
#include <cstddef>
#include <string_view>

namespace setupcnv {

struct SetupColumns {
  std::string_view name;  // as a user would call it in a message
  std::size_t column;
  std::size_t length;

  // At most `length` characters from `column` on; a line that ends before the column gives the
  // empty text, so short lines need no special case anywhere.
  constexpr std::string_view In(std::string_view line) const {
    const std::size_t start = column - 1;
    return start < line.size() ? line.substr(start, length) : std::string_view();
  }
  constexpr std::size_t LastColumn() const { return column + length - 1; }
};

// Name k takes columns 17k-16 to 17k: the names are adjacent and cut at fixed columns, so a
// long name runs on into the next one.
inline constexpr std::size_t kSetupNameLength = 17;
constexpr SetupColumns SetupNameColumns(int k) {
  return {"name", kSetupNameLength * static_cast<std::size_t>(k) - 16, kSetupNameLength};
}

inline constexpr SetupColumns kLineCode1Columns{"line code 1", 217, 1};
inline constexpr SetupColumns kLineCode2Columns{"line code 2", 218, 2};
// "1" picks the configuration's alternate code, anything else its default one.
inline constexpr SetupColumns kCodeSwitchColumns{"code switch", 220, 1};
inline constexpr SetupColumns kRaceLabelColumns{"race label", 221, 8};
inline constexpr SetupColumns kRaceNumberColumns{"race number", 229, 2};

// Every column a setup line uses ends here; what follows is ignored.
inline constexpr std::size_t kSetupLineLength = kRaceNumberColumns.LastColumn();
static_assert(kSetupLineLength == 230);

}  // namespace setupcnv
