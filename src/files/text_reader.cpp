#include "files/text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "errors/run_error.h"

namespace setupcnv {
namespace {

constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kCtrlZ = 26;

constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> special{};
  for (std::uint8_t byte : {kNul, kLf, kCr, kCtrlZ}) special[byte] = true;
  return special;
}();

// Bytes side by side, as the vector unit takes them: SSE2 and NEON take 16 at
// a time, AVX2 32, and the compiler splits a vector wider than its unit's. A
// comparison gives all ones in each byte where it holds.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

// Where the first byte below 27 is among the 16 from `bytes`; 16 for none.
std::size_t FirstBelow27(const std::uint8_t* bytes) {
  Bytes16 block;
  std::memcpy(&block, bytes, sizeof block);
  const auto below = block < 27;
  std::array<std::uint64_t, 2> halves;
  std::memcpy(halves.data(), &below, sizeof halves);
  static_assert(std::endian::native == std::endian::little ||
                std::endian::native == std::endian::big);
  const auto first_of = [](std::uint64_t half) {
    return static_cast<std::size_t>(std::endian::native == std::endian::little
                                        ? std::countr_zero(half)
                                        : std::countl_zero(half)) /
           8;
  };
  if (halves[0] != 0) return first_of(halves[0]);
  return halves[1] != 0 ? 8 + first_of(halves[1]) : 16;
}

// Whether any of the 64 bytes from `bytes` is below 27: one test for them
// all, so that a line's ordinary bytes are passed 64 at a time.
bool AnyBelow27In64(const std::uint8_t* bytes) {
  Bytes32 low, high;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + 32, sizeof high);
  const Bytes32 any = reinterpret_cast<Bytes32>(low < 27) | reinterpret_cast<Bytes32>(high < 27);
  std::array<Bytes16, 2> halves;
  std::memcpy(halves.data(), &any, sizeof halves);
  const Bytes16 folded = halves[0] | halves[1];
  std::array<std::uint64_t, 2> words;
  std::memcpy(words.data(), &folded, sizeof words);
  return (words[0] | words[1]) != 0;
}

// The special bytes are all below 27 and text seldom holds such a byte, so the
// run of ordinary bytes is passed a block at a time where a block has none.
// This scan is most of what a line costs the reader: built for AVX2 as well,
// and picked at load time where the processor has it, a 232-byte line took
// about 18 ns against 34 ns.
__attribute__((target_clones("avx2", "default"))) std::size_t OrdinaryRun(const std::uint8_t* bytes,
                                                                          std::size_t count) {
  std::size_t i = 0;
  while (i + 64 <= count) {
    const std::size_t end = i + 64;
    if (AnyBelow27In64(bytes + i)) {
      // One of the 64 is below 27, so this stops among them.
      std::size_t first = 0;
      while ((first = FirstBelow27(bytes + i)) == 16) i += 16;
      // A byte below 27 that ends nothing (a tab, say) leaves the rest of the 64 to a byte loop.
      for (i += first; i < end; ++i)
        if (kSpecialBytes[bytes[i]]) return i;
    }
    i = end;
  }
  for (; i < count; ++i)
    if (kSpecialBytes[bytes[i]]) return i;
  return count;
}

void AppendToLine(std::string& line, const std::uint8_t* bytes, std::size_t count) {
  if (line.size() + count >= kTextLineLimit)
    RaiseError(error::kIllegalFunctionCall, {{}, "a line of 32767 characters or more"});
  try {
    line.append(reinterpret_cast<const char*>(bytes), count);
  } catch (const std::bad_alloc&) {
    RaiseError(error::kOutOfStringSpace);
  }
}

}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source)), buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

bool TextReader::Refill() {
  next_ = 0;
  count_ = source_->Read(buffer_.get(), capacity_);
  if (count_ == 0) data_available_ = false;
  return data_available_;
}

int TextReader::NextByte() {
  if (!data_available_) return kEndOfData;
  if (next_ == count_ && !Refill()) return kEndOfData;
  // A Ctrl-Z stays where it is: nothing after it is ever read.
  if (buffer_[next_] == kCtrlZ) {
    data_available_ = false;
    return kEndOfData;
  }
  return buffer_[next_++];
}

// A byte of data is in the buffer: the usual case, told without a read.
bool TextReader::ByteWaiting() const {
  return data_available_ && next_ < count_ && buffer_[next_] != kCtrlZ;
}

bool TextReader::AtEnd() {
  if (ByteWaiting()) return false;
  if (NextByte() == kEndOfData) return true;
  PutBack();
  return false;
}

std::string_view TextReader::ReadLine() {
  line_ = {};
  line_in_text_ = false;
  if (!ByteWaiting()) {
    if (NextByte() == kEndOfData) RaiseError(error::kInputPastEndOfFile);
    PutBack();
  }
  // Nearly every line lies whole in the buffer, with its CR and the byte after that CR.
  const std::uint8_t* start = buffer_.get() + next_;
  const std::size_t length = OrdinaryRun(start, count_ - next_);
  if (next_ + length + 1 < count_ && start[length] == kCr && length < kTextLineLimit) {
    next_ += length + 1;
    if (buffer_[next_] == kLf) ++next_;
    line_ = {reinterpret_cast<const char*>(start), length};
    return line_;
  }
  return ReadLineAcrossRefills();
}

// A line that runs past the buffer, or holds bytes that are not its own, is
// put together in `text_`.
std::string_view TextReader::ReadLineAcrossRefills() {
  line_in_text_ = true;
  text_.clear();
  // A CR directly after an LF of the line is part of the line too.
  bool after_lf = false;
  for (;;) {
    if (next_ == count_ && (!data_available_ || !Refill())) return text_;
    const std::uint8_t* run = buffer_.get() + next_;
    std::size_t length = OrdinaryRun(run, count_ - next_);
    if (length > 0) {
      AppendToLine(text_, run, length);
      next_ += length;
      after_lf = false;
      continue;
    }
    switch (std::uint8_t byte = buffer_[next_]) {
      case kCtrlZ:
        data_available_ = false;
        return text_;
      case kNul:
        ++next_;
        after_lf = false;
        break;
      case kLf:
        AppendToLine(text_, &byte, 1);
        ++next_;
        after_lf = true;
        break;
      case kCr:
        ++next_;
        if (after_lf) {
          AppendToLine(text_, &byte, 1);
          after_lf = false;
          break;
        }
        if (int after = NextByte(); after != kEndOfData && after != kLf) PutBack();
        return text_;
    }
  }
}

}  // namespace setupcnv
