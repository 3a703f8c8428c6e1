#include "files/text_reader_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace setupcnv {
namespace {

// Where the first NUL, LF, CR or Ctrl-Z is, byte by byte.
std::size_t FirstSpecialByte(const std::uint8_t* begin, const std::uint8_t* end) {
  for (const std::uint8_t* at = begin; at != end; ++at)
    if (*at == 0 || *at == 10 || *at == 13 || *at == 26)
      return static_cast<std::size_t>(at - begin);
  return static_cast<std::size_t>(end - begin);
}

// Around the blocks of 64 and the steps of 128 the search takes, and the
// bytes after them that it looks at one by one.
constexpr std::size_t kCounts[] = {0,   1,   2,   31,  63,  64,  65,  100, 127,
                                   128, 129, 191, 192, 193, 255, 256, 300};

// Fillers that a search by bytes below 27 must pass: ordinary text, low bytes
// that end nothing (a tab, 25, and 27 just above them), and bytes of 128 and
// up, which a signed test would take for low ones (the search's 154 less the
// byte runs out at 154 and 155).
constexpr std::uint8_t kFillers[] = {'x', '\t', 1, 25, 27, 127, 128, 154, 155, 255};

constexpr std::uint8_t kSpecials[] = {0, 10, 13, 26};

// Every form on the bytes of one vector, which ends where they do, so that a
// read past their end shows under the sanitizers.
void ExpectAllFormsFind(const std::uint8_t* begin, const std::uint8_t* end,
                        const std::string& what) {
  const std::size_t expected = FirstSpecialByte(begin, end);
  for (const SpecialByteSearch& search : SpecialByteSearches())
    ASSERT_EQ(static_cast<std::size_t>(search.find(begin, end) - begin), expected)
        << search.name << ", " << what;
  EXPECT_EQ(static_cast<std::size_t>(FindSpecialByte(begin, end) - begin), expected) << what;
}

void ExpectAllFormsFind(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  ExpectAllFormsFind(bytes.data(), bytes.data() + bytes.size(), what);
}

TEST(SpecialByteSearchTest, FindsASpecialByteAtEveryPlace) {
  for (const std::uint8_t filler : kFillers) {
    for (const std::size_t count : kCounts) {
      ExpectAllFormsFind(std::vector<std::uint8_t>(count, filler),
                         "none in " + std::to_string(count) + " of " + std::to_string(filler));
      for (std::size_t at = 0; at < count; ++at) {
        for (const std::uint8_t special : kSpecials) {
          std::vector<std::uint8_t> bytes(count, filler);
          bytes[at] = special;
          // A second special byte after the first must not be the one found.
          if (at + 1 < count) bytes[count - 1] = kSpecials[(special + 1) % 4];
          ExpectAllFormsFind(bytes, std::to_string(special) + " at " + std::to_string(at) + " of " +
                                        std::to_string(count) + " of " + std::to_string(filler));
        }
      }
    }
  }
}

TEST(SpecialByteSearchTest, PassesEveryOtherByte) {
  // Each byte value in turn at each place of 200, before a CR at the end.
  for (unsigned value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < 200; ++at) {
      std::vector<std::uint8_t> bytes(200, 'x');
      bytes[at] = static_cast<std::uint8_t>(value);
      bytes.push_back(13);
      ExpectAllFormsFind(bytes, std::to_string(value) + " at " + std::to_string(at));
    }
  }
}

TEST(SpecialByteSearchTest, StartsAnywhereInMemory) {
  // The blocks are read from wherever the line starts, not from aligned places.
  std::vector<std::uint8_t> text(400, 'a');
  text[150] = '\t';
  text[333] = 13;
  for (std::size_t start = 0; start < 64; ++start)
    ExpectAllFormsFind(text.data() + start, text.data() + text.size(),
                       "from " + std::to_string(start));
}

}  // namespace
}  // namespace setupcnv
