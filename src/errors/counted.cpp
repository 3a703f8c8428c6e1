/*
 * Writes a count before its noun; -1, like 0, takes the plural.
 */
#include "errors/counted.h"

namespace setupcnv {

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

}  // namespace setupcnv
