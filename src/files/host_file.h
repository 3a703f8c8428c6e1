#pragma once
// Opening host files the way the numbered files need them, and reading text
// from them. Every failure raises its run-time error.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "files/file_effects.h"
#include "files/host_names.h"
#include "files/text_reader.h"

namespace setupcnv {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

struct RecordFile {
  UniqueFd fd;
  bool readable = true;
  bool writable = true;
  int write_refusal = 0;  // the error a write raises when the file is not writable
  // Held back: the file a run would have created, stood in for by /dev/null.
  bool stand_in = false;
  mode_t stand_in_mode = 0;  // the mode the created file would have
  bool created = false;      // missing until this open (held back: a run would create it)
};

// An existing regular file, for reading only. Raises error::kPathNotFound for a
// missing directory, error::kFileNotFound for a missing file,
// error::kTooManyFiles when no handle is left, and error::kPathFileAccessError
// when access is refused or the name is not a file.
UniqueFd OpenTextFile(const HostMatch& match);

// A regular file for reading and writing, created empty when missing; when
// access is refused, for writing only or else reading only. A file created
// here is synced with its directory entry, so that it stays even if the
// machine goes down next. Held back, a missing file is not created: its
// creation is checked and a stand-in (held_back.h) is opened in its place.
RecordFile OpenRecordFile(const HostMatch& match, FileEffects effects = FileEffects::kApply);

// Reads up to `length` bytes of `fd` into `area`, fewer only at the end of the
// file, retried when a signal cuts a read short. A host failure raises its
// run-time error.
std::size_t ReadUpTo(int fd, std::uint8_t* area, std::size_t length);

// What a read calls back so that the program keeps answering while it reads.
struct ReadHooks {
  // At every refill, whether or not it waits: data that never makes the read
  // wait (a file of NULs, /dev/zero) may never end a line either. Called
  // thousands of times a second, so it must be cheap.
  std::function<void()> keep_answering;
  // Before a read that has to wait for its data (a pipe or a device with
  // nothing ready), and every tenth of a second while it waits: what the
  // program has done so far is shown and written.
  std::function<void()> flush;
  // Each block as it is read, before the lines are taken from it: for a
  // reader that must see the bytes themselves (where a Ctrl-Z or a CR is).
  std::function<void(const std::uint8_t* bytes, std::size_t count)> delivered;
  // Once, as a read finds it must wait, before `flush`.
  std::function<void()> wait_begins;
};

// Reads an open file that someone else owns, calling `hooks` as it goes.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(int fd, ReadHooks hooks = {});
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;

 private:
  int fd_;
  ReadHooks hooks_;
  bool may_wait_ = false;
};

}  // namespace setupcnv
