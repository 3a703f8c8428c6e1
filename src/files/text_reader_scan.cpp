#include "files/text_reader_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace setupcnv {
namespace {

// Every special byte is below this, and so are only a few others (a tab, say).
constexpr std::uint8_t kLowBytesEnd = 27;
static_assert(text_byte::kCtrlZ < kLowBytesEnd && text_byte::kCr < kLowBytesEnd);

constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> special{};
  for (std::uint8_t byte : {text_byte::kNul, text_byte::kLf, text_byte::kCr, text_byte::kCtrlZ})
    special[byte] = true;
  return special;
}();

using AnyLowByte = bool (*)(const std::uint8_t* bytes);
using LowBytesOf64 = std::uint64_t (*)(const std::uint8_t* bytes);

// The first special byte among the low bytes of the 64 from `block` (bit k for
// byte k), or null. A low byte that ends nothing is passed by clearing its
// bit, so a tab costs a few steps, not a loop over the bytes after it.
inline const std::uint8_t* FirstSpecialOf(const std::uint8_t* block, std::uint64_t low) {
  for (; low != 0; low &= low - 1) {
    const std::uint8_t* at = block + static_cast<unsigned>(std::countr_zero(low));
    if (kSpecialBytes[*at]) return at;
  }
  return nullptr;
}

// The search, given quick tests of whether any of 128 or of 64 bytes is below
// 27 and the bits of the low bytes among 64. A line of 230 columns takes two
// steps of 128. Short of 64 bytes at the end, the last are looked at one by
// one: that happens about once a buffer.
template <AnyLowByte AnyLowIn128, AnyLowByte AnyLowIn64, LowBytesOf64 LowBytes>
inline const std::uint8_t* FindInBlocks(const std::uint8_t* begin, const std::uint8_t* end) {
  const std::uint8_t* block = begin;
  const std::uint8_t* const steps_end = begin + ((end - begin) & ~std::ptrdiff_t{127});
  for (; block != steps_end; block += 128) {
    if (!AnyLowIn128(block)) [[likely]]
      continue;
    if (const std::uint8_t* at = FirstSpecialOf(block, LowBytes(block))) return at;
    if (const std::uint8_t* at = FirstSpecialOf(block + 64, LowBytes(block + 64))) return at;
  }
  if (end - block >= 64) {
    if (AnyLowIn64(block))
      if (const std::uint8_t* at = FirstSpecialOf(block, LowBytes(block))) return at;
    block += 64;
  }
  while (block != end && !kSpecialBytes[*block]) ++block;
  return block;
}

std::uint64_t LowBytesPlain(const std::uint8_t* bytes) {
  std::uint64_t low = 0;
  for (unsigned k = 0; k < 64; ++k) low |= std::uint64_t{bytes[k] < kLowBytesEnd} << k;
  return low;
}

template <std::size_t Count>
bool AnyLowPlain(const std::uint8_t* bytes) {
  return std::any_of(bytes, bytes + Count, [](std::uint8_t byte) { return byte < kLowBytesEnd; });
}

// Flattened, as the vector forms are, so that the block tests sit in the loop.
[[gnu::flatten]] const std::uint8_t* FindPlain(const std::uint8_t* begin, const std::uint8_t* end) {
  return FindInBlocks<AnyLowPlain<128>, AnyLowPlain<64>, LowBytesPlain>(begin, end);
}

#if defined(__x86_64__)

// 154 less a byte, held at 0, has its top bit set just where the byte is below
// 27: bytes of 128 and up give 26 or less, or 0, and stay ordinary.
constexpr char kLowMarkBase = static_cast<char>(0x80 + kLowBytesEnd - 1);

inline __m128i LowMarks16(const std::uint8_t* bytes) {
  return _mm_subs_epu8(_mm_set1_epi8(kLowMarkBase),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

template <std::size_t Count>
bool AnyLowSse2(const std::uint8_t* bytes) {
  __m128i marks = LowMarks16(bytes);
  for (std::size_t k = 16; k < Count; k += 16) marks = _mm_or_si128(marks, LowMarks16(bytes + k));
  return _mm_movemask_epi8(marks) != 0;
}

std::uint64_t LowBytesSse2(const std::uint8_t* bytes) {
  std::uint64_t low = 0;
  for (unsigned k = 0; k < 4; ++k)
    low |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(LowMarks16(bytes + 16 * k)))}
           << (16 * k);
  return low;
}

// Flattened so that the block tests sit in the loop, where the marks that
// tell whether a block holds a low byte are kept to tell which bytes are low.
[[gnu::flatten]] const std::uint8_t* FindSse2(const std::uint8_t* begin, const std::uint8_t* end) {
  return FindInBlocks<AnyLowSse2<128>, AnyLowSse2<64>, LowBytesSse2>(begin, end);
}

[[gnu::target("avx2")]] inline __m256i LowMarks32(const std::uint8_t* bytes) {
  return _mm256_subs_epu8(_mm256_set1_epi8(kLowMarkBase),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
}

template <std::size_t Count>
[[gnu::target("avx2")]] bool AnyLowAvx2(const std::uint8_t* bytes) {
  __m256i marks = LowMarks32(bytes);
  for (std::size_t k = 32; k < Count; k += 32)
    marks = _mm256_or_si256(marks, LowMarks32(bytes + k));
  return _mm256_movemask_epi8(marks) != 0;
}

[[gnu::target("avx2")]] std::uint64_t LowBytesAvx2(const std::uint8_t* bytes) {
  const auto first = static_cast<std::uint32_t>(_mm256_movemask_epi8(LowMarks32(bytes)));
  const auto second = static_cast<std::uint32_t>(_mm256_movemask_epi8(LowMarks32(bytes + 32)));
  return first | std::uint64_t{second} << 32;
}

[[gnu::target("avx2"), gnu::flatten]] const std::uint8_t* FindAvx2(const std::uint8_t* begin,
                                                                   const std::uint8_t* end) {
  return FindInBlocks<AnyLowAvx2<128>, AnyLowAvx2<64>, LowBytesAvx2>(begin, end);
}

bool HasAvx2() {
  __builtin_cpu_init();  // may run before the constructors that would do it
  return __builtin_cpu_supports("avx2");
}

#endif

std::vector<SpecialByteSearch> Searches() {
  std::vector<SpecialByteSearch> searches;
#if defined(__x86_64__)
  if (HasAvx2()) searches.push_back({"avx2", FindAvx2});
  searches.push_back({"sse2", FindSse2});
#endif
  searches.push_back({"plain", FindPlain});
  return searches;
}

// The first form listed is the widest; picked once, at load time.
const auto kSearchInUse = Searches().front().find;

}  // namespace

const std::uint8_t* FindSpecialByte(const std::uint8_t* begin, const std::uint8_t* end) {
  return kSearchInUse(begin, end);
}

std::vector<SpecialByteSearch> SpecialByteSearches() { return Searches(); }

}  // namespace setupcnv
