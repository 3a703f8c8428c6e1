#include "files/record_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors/run_error.h"
#include "files/file_sync.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

// Write-back of what a run appends is started every MiB, so that the sync
// before the hand-off has next to nothing left to wait for: converting a
// million lines (253 MB) on ext4, that sync took 0.11-0.14 s without and
// 0.001-0.008 s with it, and the whole run was no slower than one without
// any sync. Every 256 KiB was slower, every 4 MiB no faster.
constexpr off_t kWriteBackStep = 1024 * 1024;

// After a write of `length` bytes from `offset`: a MiB or more written and
// not yet sent to the disk is sent now, without waiting for it.
void WrittenBack(BatchTarget target, off_t offset, off_t length) {
  const off_t end = offset + length;
  if (target.write_back_from < 0 || target.write_back_from > offset)
    target.write_back_from = offset;
  if (end - target.write_back_from < kWriteBackStep) return;
  StartWriteBack(target.fd, target.write_back_from, end - target.write_back_from);
  target.write_back_from = end;
}

}  // namespace

RecordBatch::RecordBatch() : bytes_(new std::uint8_t[kBytes]) {}

void RecordBatch::Start(Place place, int record_length) {
  owner_ = place.owner;
  offset_ = place.offset;
  record_length_ = record_length;
  const std::size_t length = static_cast<std::size_t>(record_length);
  capacity_ = length <= kBytes ? kBytes / length * length : 0;
  size_ = 0;
}

void RecordBatch::Add(const std::uint8_t* bytes, int length) {
  // Put in place ahead of time, or put there before the batch was last written.
  if (bytes != end()) std::memmove(end(), bytes, static_cast<std::size_t>(length));
  size_ += static_cast<std::size_t>(length);
}

BatchWrite RecordBatch::WriteTo(BatchTarget target) {
  BatchWrite result;
  if (target.position != offset_ && lseek(target.fd, offset_, SEEK_SET) != offset_) {
    target.position = -1;
    result.cause = errno;
    result.failure = error::kBadRecordNumber;
    size_ = 0;
    return result;
  }
  // The host takes part of a write when the space runs out; the write of the
  // rest then says why.
  while (result.written < size_) {
    const ssize_t count = write(target.fd, bytes_.get() + result.written, size_ - result.written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      result.cause = count < 0 ? errno : 0;
      break;
    }
    result.written += static_cast<std::size_t>(count);
  }
  const auto written = static_cast<off_t>(result.written);
  target.position = result.written == size_ ? offset_ + written : -1;
  if (written > 0) {
    target.unsynced = true;
    WrittenBack(target, offset_, written);
  }
  // One write per record would have found nothing taken only where the
  // failure falls on a record's first byte; a record cut short is a full disk.
  if (result.written != size_) {
    const bool record_untouched = result.written % static_cast<std::size_t>(record_length_) == 0;
    result.failure = record_untouched && result.cause != 0
                         ? HostErrorNumber(result.cause, HostCall::kWrite)
                         : error::kDiskFull;
  }
  size_ = 0;
  return result;
}

}  // namespace setupcnv
