#pragma once
// Lines of a text file: CR, CR LF, or the end of data end a line; an LF alone
// belongs to the line, NUL bytes are dropped and a Ctrl-Z ends the data for
// good. Bytes come through a buffer from a ByteSource, so a line costs no read
// until the buffer is used up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace setupcnv {

// A line of this many characters or more is refused.
inline constexpr std::size_t kTextLineLimit = 32767;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `capacity` bytes; 0 at the physical end. Raises on failure.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
};

class TextReader {
 public:
  TextReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size);

  // The next line. A line that lies whole in the buffer is not copied: the
  // view stays valid until the next call on this reader, and no longer.
  // Raises error::kInputPastEndOfFile with no data left,
  // error::kIllegalFunctionCall for a line of 32767 characters or more, and
  // error::kOutOfStringSpace when there is no room for the line.
  std::string_view ReadLine();

  // What the last ReadLine took of its line, also when it raised partway
  // through it; empty after error::kInputPastEndOfFile. Valid as ReadLine's view.
  std::string_view LineSoFar() const { return line_.data() != nullptr ? line_ : text_; }

  // No further line can be read. Reads nothing away.
  bool AtEnd();

 private:
  static constexpr int kEndOfData = -1;

  int NextByte();
  void PutBack() { --next_; }
  bool ByteWaiting() const;
  bool Refill();
  bool TakeLineInBuffer();
  std::string_view ReadLineOtherwise();
  std::string_view ReadLineAcrossRefills();

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  // False once the data has ended; then the buffer is used up or its next
  // byte is the Ctrl-Z that ended it.
  bool data_available_ = true;
  std::string_view line_;  // the last line where it lies whole in the buffer, else a null view
  std::string text_;       // the last line, where it had to be put together
};

}  // namespace setupcnv
