#include "files/record_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace setupcnv {

RecordBatch::RecordBatch() : bytes_(new std::uint8_t[kBytes]) {}

bool RecordBatch::Takes(int owner, off_t offset, int length) const {
  return !empty() && owner == owner_ && offset == offset_ + static_cast<off_t>(size_) &&
         size_ + static_cast<std::size_t>(length) <= capacity_;
}

void RecordBatch::Start(int owner, off_t offset, int record_length) {
  owner_ = owner;
  offset_ = offset;
  record_length_ = record_length;
  const std::size_t length = static_cast<std::size_t>(record_length);
  capacity_ = length <= kBytes ? kBytes / length * length : 0;
  size_ = 0;
}

void RecordBatch::Add(const std::uint8_t* bytes, int length) {
  std::memcpy(bytes_.get() + size_, bytes, static_cast<std::size_t>(length));
  size_ += static_cast<std::size_t>(length);
}

BatchWrite RecordBatch::WriteTo(int fd) {
  BatchWrite result;
  // The host takes part of a write when the space runs out; the write of the
  // rest then says why.
  while (result.written < size_) {
    const ssize_t count = write(fd, bytes_.get() + result.written, size_ - result.written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      result.reason = count < 0 ? errno : 0;
      break;
    }
    result.written += static_cast<std::size_t>(count);
  }
  size_ = 0;
  return result;
}

}  // namespace setupcnv
