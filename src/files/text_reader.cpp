#include "files/text_reader.h"

#include <algorithm>
#include <array>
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

// The special bytes are all below 27 and text seldom holds such a byte, so the
// run of ordinary bytes is skipped eight at a time where a word has none.
bool HasByteBelow27(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  return ((word - kOnes * 27) & ~word & kHighBits) != 0;
}

// Whether any of the `Words` words from `bytes` holds a byte below 27: one
// test for them all, so the words are looked at side by side.
template <std::size_t Words>
bool BlockHasByteBelow27(const std::uint8_t* bytes) {
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < Words; ++k) {
    std::uint64_t word;
    std::memcpy(&word, bytes + 8 * k, 8);
    any |= (word - 0x0101010101010101u * 27) & ~word;
  }
  return (any & 0x8080808080808080u) != 0;
}

std::size_t OrdinaryRun(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kBlockWords = 4;
  std::size_t i = 0;
  while (i + 8 * kBlockWords <= count && !BlockHasByteBelow27<kBlockWords>(bytes + i))
    i += 8 * kBlockWords;
  for (;;) {
    for (std::uint64_t word; i + 8 <= count; i += 8) {
      std::memcpy(&word, bytes + i, 8);
      if (HasByteBelow27(word)) break;
    }
    for (std::size_t stop = std::min(i + 8, count); i < stop; ++i)
      if (kSpecialBytes[bytes[i]]) return i;
    if (i == count) return i;
  }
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

bool TextReader::AtEnd() {
  if (NextByte() == kEndOfData) return true;
  PutBack();
  return false;
}

void TextReader::ReadLine(std::string& target) {
  if (NextByte() == kEndOfData) RaiseError(error::kInputPastEndOfFile);
  PutBack();
  target.clear();
  // A CR directly after an LF of the line is part of the line too.
  bool after_lf = false;
  for (;;) {
    if (next_ == count_ && (!data_available_ || !Refill())) return;
    const std::uint8_t* run = buffer_.get() + next_;
    std::size_t length = OrdinaryRun(run, count_ - next_);
    if (length > 0) {
      AppendToLine(target, run, length);
      next_ += length;
      after_lf = false;
      continue;
    }
    switch (std::uint8_t byte = buffer_[next_]) {
      case kCtrlZ:
        data_available_ = false;
        return;
      case kNul:
        ++next_;
        after_lf = false;
        break;
      case kLf:
        AppendToLine(target, &byte, 1);
        ++next_;
        after_lf = true;
        break;
      case kCr:
        ++next_;
        if (after_lf) {
          AppendToLine(target, &byte, 1);
          after_lf = false;
          break;
        }
        if (int after = NextByte(); after != kEndOfData && after != kLf) PutBack();
        return;
    }
  }
}

}  // namespace setupcnv
