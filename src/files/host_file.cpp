#include "files/host_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "errors/run_error.h"
#include "files/access_refusal.h"
#include "files/file_sync.h"
#include "files/held_back.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

// O_NONBLOCK keeps a FIFO or a device given as a name from hanging the open
// before it can be refused; O_CLOEXEC keeps the files from the main program.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kStallCheckMilliseconds = 100;

bool IsRefusal(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ETXTBSY;
}

UniqueFd OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path.c_str(), flags | kOpenFlags, mode);
  while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

// Records live only in a regular file. Text can come from anything that reads
// like one, a pipe or a device included; a directory is refused in both modes.
void RequireFile(const UniqueFd& fd, bool regular_only) {
  struct stat status;
  if (fstat(fd.get(), &status) != 0) RaiseHostError(errno, HostCall::kOpen, HostPathOf(fd.get()));
  if (S_ISDIR(status.st_mode) || (regular_only && !S_ISREG(status.st_mode))) {
    ErrorContext context = HostContext(HostPathOf(fd.get()), S_ISDIR(status.st_mode) ? EISDIR : 0);
    if (context.reason.empty()) context.reason = "not a regular file";
    RaiseError(error::kPathFileAccessError, std::move(context));
  }
  int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    RaiseHostError(errno, HostCall::kOpen, HostPathOf(fd.get()));
}

// The new file is synced with its directory entry, so the name survives a crash.
void CreateEmptyFile(const std::string& path) {
  UniqueFd created = OpenRetrying(path, O_WRONLY | O_CREAT, 0666);
  if (created.get() < 0) {
    const int failure = errno;
    RaiseError(HostErrorNumber(failure, HostCall::kCreate),
               RefusalContext(path, Refused::kCreate, failure));
  }
  // Through a dangling link the file is made where the link points.
  std::string made = HostPathOf(created.get());
  if (made.empty()) made = path;
  SyncCreatedFile(created.get(), made);
}

// One step of a wait that keeps the program answering: the hook first (the
// screen brought up to date, signals acted on), then a tenth of a second, or
// less when `ready` becomes ready.
void WaitStep(const std::function<void()>& flush, pollfd* ready) {
  if (flush) flush();
  poll(ready, ready != nullptr ? 1 : 0, kStallCheckMilliseconds);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() { return std::exchange(fd_, -1); }

void UniqueFd::Reset() {
  // Nothing is buffered, so a failing close has nothing left to lose.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

UniqueFd OpenTextFile(const HostMatch& match) {
  if (match.result == HostMatch::kMissingDirectory) RaiseError(error::kPathNotFound);
  if (match.result == HostMatch::kMissingFile)
    RaiseError(error::kFileNotFound, NotFoundContext(match));
  UniqueFd fd = OpenRetrying(match.path, O_RDONLY);
  if (fd.get() < 0) RaiseHostError(errno, HostCall::kOpen, match.path);
  RequireFile(fd, false);
  return fd;
}

RecordFile OpenRecordFile(const HostMatch& match, FileEffects effects) {
  if (match.result == HostMatch::kMissingDirectory) RaiseError(error::kPathNotFound);
  const bool held_back = effects == FileEffects::kHoldBack;
  std::optional<mode_t> stand_in_mode;  // held back: the mode of the file a run would create
  const auto create = [&] {
    if (held_back)
      stand_in_mode = CheckCreate(match.path);
    else
      CreateEmptyFile(match.path);
  };
  const auto open_as = [&](int flags) {
    return stand_in_mode ? OpenStandIn({.mode = *stand_in_mode, .flags = flags})
                         : OpenRetrying(match.path, flags);
  };
  bool created = match.result == HostMatch::kMissingFile;
  if (created) create();

  struct Access {
    int flags;
    bool readable;
    bool writable;
  };
  static constexpr Access kAccesses[] = {
      {O_RDWR, true, true}, {O_WRONLY, false, true}, {O_RDONLY, true, false}};
  RecordFile file;
  int refusal = 0;
  for (const Access& access : kAccesses) {
    file.fd = open_as(access.flags);
    // A dangling link names a file that is missing too.
    if (file.fd.get() < 0 && errno == ENOENT && !created) {
      create();
      created = true;
      file.fd = open_as(access.flags);
    }
    if (file.fd.get() >= 0) {
      file.readable = access.readable;
      file.writable = access.writable;
      break;
    }
    if (!IsRefusal(errno)) RaiseHostError(errno, HostCall::kOpen, match.path);
    if (refusal == 0) refusal = errno;
  }
  if (file.fd.get() < 0) {
    const int failure = errno;
    RaiseError(HostErrorNumber(failure, HostCall::kOpen),
               RefusalContext(match.path, Refused::kReadAndWrite, failure));
  }
  file.stand_in = stand_in_mode.has_value();
  file.stand_in_mode = stand_in_mode.value_or(0);
  file.created = created;
  if (!file.stand_in) RequireFile(file.fd, true);
  if (!file.writable) file.write_refusal = HostErrorNumber(refusal, HostCall::kOpen);
  return file;
}

FileByteSource::FileByteSource(int fd, ReadHooks hooks) : fd_(fd), hooks_(std::move(hooks)) {
  struct stat status;
  // A pipe or a FIFO whose writer comes later is waited for, hooks or not:
  // its end of data is not there yet.
  may_wait_ = fstat(fd, &status) == 0 && !S_ISREG(status.st_mode);
}

std::size_t FileByteSource::Read(std::uint8_t* buffer, std::size_t capacity) {
  // Every refill, since data that never makes the read wait may never end a line either.
  if (hooks_.keep_answering) hooks_.keep_answering();
  if (may_wait_) {
    // While the data keeps the program waiting, the screen is kept up to
    // date and signals are answered: a resize, a stop, a request to end.
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) == 0 && hooks_.wait_begins) hooks_.wait_begins();
    while (poll(&ready, 1, 0) == 0) WaitStep(hooks_.flush, &ready);
  }
  ssize_t count;
  do count = read(fd_, buffer, capacity);
  while (count < 0 && errno == EINTR);
  if (count < 0) RaiseHostError(errno, HostCall::kRead, HostPathOf(fd_));
  if (hooks_.delivered) hooks_.delivered(buffer, static_cast<std::size_t>(count));
  return static_cast<std::size_t>(count);
}

std::size_t ReadUpTo(int fd, std::uint8_t* area, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t count = read(fd, area + got, length - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseHostError(errno, HostCall::kRead, HostPathOf(fd));
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return got;
}

}  // namespace setupcnv
