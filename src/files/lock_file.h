#pragma once
// A lock file beside a file, for file systems that keep no locks (NFS without
// its lock daemon, some FUSE and SMB mounts): whoever creates it (O_EXCL)
// holds the lock, and its text, "host pid", says who that is. One left by a
// run that died on this host is stale and is taken over.

#include <sys/types.h>

#include <optional>
#include <string>

namespace setupcnv {

class LockFile {
 public:
  // `path` is the lock file's own host path.
  explicit LockFile(std::string path) : path_(std::move(path)) {}
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  LockFile(LockFile&&) noexcept;
  LockFile& operator=(LockFile&&) noexcept;
  ~LockFile() { Remove(); }

  // One try without waiting: true when this run now holds the lock. While
  // another holds it, `holder` gets its pid (0 when not known). Raises 70 when
  // the lock file can be neither made nor found.
  bool TryTake(pid_t& holder);

  // The name still names the lock file this run made: false when another
  // program has taken it away, and with it the lock.
  bool Intact() const;

  // Removes the lock file, if it is still this run's own.
  void Remove();

  // Who holds the lock at `path` now, taking nothing: none when nobody does
  // or the file is stale; 0 when its holder is not known.
  static std::optional<pid_t> Holder(const std::string& path);

 private:
  std::string path_;
  bool held_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string text_;  // what this run wrote into it: an inode number may come again
};

}  // namespace setupcnv
