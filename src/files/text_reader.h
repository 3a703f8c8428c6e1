#pragma once
// Lines of a text file: CR, CR LF, or the end of data end a line; an LF alone
// belongs to the line, NUL bytes are dropped and a Ctrl-Z ends the data for
// good. Bytes come through a buffer from a ByteSource, so a line costs no read
// until the buffer is used up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace setupcnv {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `capacity` bytes; 0 at the physical end. Raises on failure.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
};

class TextReader {
 public:
  TextReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size);

  // Assigns the next line to `target`, which keeps its capacity. Raises
  // error::kInputPastEndOfFile with no data left (`target` unchanged),
  // error::kIllegalFunctionCall for a line of 32767 characters or more, and
  // error::kOutOfStringSpace when there is no room for the line.
  void ReadLine(std::string& target);

  // No further line can be read. Reads nothing away.
  bool AtEnd();

 private:
  static constexpr int kEndOfData = -1;

  int NextByte();
  void PutBack() { --next_; }
  bool Refill();

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  bool data_available_ = true;
};

}  // namespace setupcnv
