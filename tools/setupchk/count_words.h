#pragma once
// A count and its noun, agreeing: "1 record", "2 records".

#include <cstdint>
#include <string>
#include <string_view>

namespace setupcnv {

inline std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace setupcnv
