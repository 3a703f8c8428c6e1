#pragma once
// A count and its noun, as every message of the three programs writes them:
// "1 byte", "0 records", "2 records".

#include <cstdint>
#include <string>
#include <string_view>

namespace setupcnv {

// `count` and `one` when it is exactly 1, `many` otherwise (0 takes the plural,
// as English does).
std::string Counted(std::int64_t count, std::string_view one, std::string_view many);

}  // namespace setupcnv
