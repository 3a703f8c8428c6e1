#pragma once
// The column slice that cuts a setup line into fields: from column `column`
// (counted from 1) on, at most `length` characters. A line that ends before the
// column gives the empty text, so short lines need no special case anywhere.

#include <cstddef>
#include <string_view>

namespace setupcnv {

constexpr std::string_view ColumnSlice(std::string_view text, std::size_t column,
                                       std::size_t length) {
  const std::size_t start = column - 1;
  return start < text.size() ? text.substr(start, length) : std::string_view();
}

}  // namespace setupcnv
