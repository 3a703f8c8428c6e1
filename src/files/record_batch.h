#pragma once
// Records on their way to a file, gathered so that they leave in one write of
// about 64 KiB instead of one write each: a million records cost a few
// thousand writes rather than a million. Only records that follow one another
// at once in one file gather; anything else has the batch written first.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace setupcnv {

// What writing a batch left behind: how many of its bytes reached the file
// and, when not all did, the run-time error that one write per record would
// have raised, and the host's reason (0 when it gave none).
struct BatchWrite {
  std::size_t written = 0;
  int failure = 0;
  int cause = 0;
};

// The file a batch goes to, and what the file table knows of it, which the
// write keeps up to date.
struct BatchTarget {
  int fd;
  off_t& position;         // where the file position stands; -1 when not known
  bool& unsynced;          // written to since it was last synced
  off_t& write_back_from;  // where the bytes not yet sent to the disk start; -1 for none
};

class RecordBatch {
 public:
  static constexpr std::size_t kBytes = 64 * 1024;

  RecordBatch();

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  int owner() const { return owner_; }  // the file number the records are for
  off_t offset() const { return offset_; }
  int record_length() const { return record_length_; }

  // Where records go: file number `owner`, from `offset` on.
  struct Place {
    int owner;
    off_t offset;
  };
  // Whether `length` bytes for `place` join the batch: they start where its
  // last record ends and there is room for them.
  bool Takes(Place place, int length) const {
    return !empty() && place.owner == owner_ &&
           place.offset == offset_ + static_cast<off_t>(size_) &&
           size_ + static_cast<std::size_t>(length) <= capacity_;
  }
  // Whether record `record` (counted from 1) of `length` bytes for file
  // `owner` is the next one the batch takes, a record number being an offset
  // in records of the batch's own length; also what a record's checks ask of
  // its number and length.
  bool TakesNext(int owner, std::int32_t record, int length) const {
    return record >= 1 && length >= 0 && length <= record_length_ &&
           Takes({.owner = owner, .offset = static_cast<off_t>(record - 1) * record_length_},
                 length);
  }
  // Empties the batch and starts it again at `place`, for records of
  // `record_length` bytes; it holds as many whole ones as fit.
  void Start(Place place, int record_length);
  // Where the next record's bytes go. A writer may put them there itself and
  // Add them from there, which then copies nothing.
  std::uint8_t* end() const { return bytes_.get() + size_; }
  // `bytes` may lie in the batch's own space, past its end.
  void Add(const std::uint8_t* bytes, int length);
  // No further whole record fits.
  bool full() const { return size_ + static_cast<std::size_t>(record_length_) > capacity_; }

  // Writes the batch to `target` at its offset, taking the partial writes the
  // host makes, and empties it whatever came of it.
  BatchWrite WriteTo(BatchTarget target);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = kBytes;
  std::size_t size_ = 0;
  int owner_ = 0;
  off_t offset_ = 0;
  int record_length_ = 1;
};

}  // namespace setupcnv
