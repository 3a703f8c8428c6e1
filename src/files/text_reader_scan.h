#pragma once
// The search that finds where a line's ordinary bytes stop: at a NUL, LF, CR or
// Ctrl-Z. Text seldom holds any byte below 27, so the search asks of a whole
// block of bytes at a time whether it holds one, and tells the special bytes
// among those it finds.

#include <cstdint>
#include <vector>

namespace setupcnv {

// The bytes that are not a line's own: a NUL is dropped, an LF belongs to the
// line, a CR ends it and a Ctrl-Z ends the data.
namespace text_byte {
inline constexpr std::uint8_t kNul = 0;
inline constexpr std::uint8_t kLf = 10;
inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kCtrlZ = 26;
}  // namespace text_byte

// The first NUL, LF, CR or Ctrl-Z from `begin` on, before `end`; `end` where
// there is none. Runs the widest form of the search that the processor has.
const std::uint8_t* FindSpecialByte(const std::uint8_t* begin, const std::uint8_t* end);

// Every form of the search that this build holds and this processor runs, the
// one FindSpecialByte uses first: all must give the same answers.
struct SpecialByteSearch {
  const char* name;
  const std::uint8_t* (*find)(const std::uint8_t* begin, const std::uint8_t* end);
};
std::vector<SpecialByteSearch> SpecialByteSearches();

}  // namespace setupcnv
