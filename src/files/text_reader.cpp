#include "files/text_reader.h"

#include <new>

#include "errors/run_error.h"
#include "files/text_reader_scan.h"

namespace setupcnv {
namespace {

using text_byte::kCr;
using text_byte::kCtrlZ;
using text_byte::kLf;
using text_byte::kNul;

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

// A byte of data is in the buffer: the usual case, told without a read. Once
// the data has ended, the buffer is used up or waits at its Ctrl-Z.
bool TextReader::ByteWaiting() const { return next_ < count_ && buffer_[next_] != kCtrlZ; }

bool TextReader::AtEnd() {
  if (ByteWaiting()) return false;
  if (NextByte() == kEndOfData) return true;
  PutBack();
  return false;
}

// Nearly every line lies whole in the buffer, with its CR and the byte after
// that CR: then it is handed out where it lies. At the end of the data this
// finds no CR, as the buffer is used up or holds the Ctrl-Z that ended it.
// Built into each caller: it runs once a line.
[[gnu::always_inline]] inline bool TextReader::TakeLineInBuffer() {
  const std::uint8_t* start = buffer_.get() + next_;
  const std::uint8_t* end = buffer_.get() + count_;
  const std::uint8_t* line_end = FindSpecialByte(start, end);
  const auto length = static_cast<std::size_t>(line_end - start);
  if (end - line_end < 2 || *line_end != kCr || length >= kTextLineLimit) return false;
  next_ += length + 1 + (line_end[1] == kLf);
  line_ = {reinterpret_cast<const char*>(start), length};
  return true;
}

std::string_view TextReader::ReadLine() {
  if (TakeLineInBuffer()) [[likely]]
    return line_;
  return ReadLineOtherwise();
}

// At the end of the data, a used-up buffer, or a line that does not lie whole
// in the buffer.
std::string_view TextReader::ReadLineOtherwise() {
  line_ = {};
  text_.clear();
  if (!ByteWaiting()) {
    if (NextByte() == kEndOfData) RaiseError(error::kInputPastEndOfFile);
    PutBack();
    if (TakeLineInBuffer()) return line_;
  }
  return ReadLineAcrossRefills();
}

// A line that runs past the buffer, or holds bytes that are not its own, is
// put together in `text_`.
std::string_view TextReader::ReadLineAcrossRefills() {
  // A CR directly after an LF of the line is part of the line too.
  bool after_lf = false;
  for (;;) {
    if (next_ == count_ && (!data_available_ || !Refill())) return text_;
    const std::uint8_t* run = buffer_.get() + next_;
    const auto length =
        static_cast<std::size_t>(FindSpecialByte(run, buffer_.get() + count_) - run);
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
