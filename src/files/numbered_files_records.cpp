#include <cstring>

#include "files/access_refusal.h"
#include "files/file_table_impl.h"

namespace setupcnv {

using file_table::PathOf;

void FileTable::ReadRecord(int number, std::int32_t record, std::uint8_t* area, int length) {
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  if (!entry.readable) RaiseError(error::kPathFileAccessError);
  Impl::Position(transfer);
  int got = 0;
  while (got < length) {
    ssize_t count = read(entry.fd.get(), area + got, length - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      entry.position_known = false;
      RaiseHostError(errno, HostCall::kRead, PathOf(entry));
    }
    if (count == 0) break;
    got += static_cast<int>(count);
  }
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(area + got, 0, length - got);
  Impl::Transferred(transfer, got);
}

void FileTable::WriteRecord(int number, std::int32_t record, const std::uint8_t* area, int length) {
  const Transfer transfer =
      impl_->RecordTransfer({.number = number, .record = record, .length = length});
  OpenFileEntry& entry = transfer.entry;
  if (!entry.writable) {
    RaiseError(entry.write_refusal,
               RefusalContext(PathOf(entry), Refused::kWrite, 0, "open for reading only",
                              entry.stand_in_path.empty() ? nullptr : &entry.stand_in_status));
  }
  Impl::Position(transfer);
  // One write per record, straight to the file: a record written is in the
  // file even if the process dies next (on the disk once synced). The host takes part of a write
  // when the space runs out; the write of the rest then says why.
  int written = 0;
  int reason = 0;
  while (written < length) {
    ssize_t count =
        impl_->Write(entry, area + written, length - written, transfer.offset + written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      reason = count < 0 ? errno : 0;
      break;
    }
    written += static_cast<int>(count);
    entry.unsynced = !impl_->held_back();
  }
  if (written != length) {
    entry.position_known = false;
    int failure =
        written == 0 && reason != 0 ? HostErrorNumber(reason, HostCall::kWrite) : error::kDiskFull;
    ErrorContext context = HostContext(PathOf(entry), reason);
    // A short write closes the file before it is reported; what was written stays.
    if (failure == error::kDiskFull) impl_->Close(impl_->entries[number]);
    RaiseError(failure, std::move(context));
  }
  Impl::Transferred(transfer, length);
  if (!impl_->held_back()) Impl::WrittenBack(transfer, length);
}

}  // namespace setupcnv
