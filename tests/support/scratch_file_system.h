#pragma once
// A file system of its own (a small tmpfs) over a directory for one test, so
// that the test can fill it or make it read-only; unmounted afterwards. Only a
// privileged test can mount one.

#include <sys/mount.h>

#include <cerrno>
#include <string>
#include <utility>

namespace setupcnv::testing {

class ScratchFileSystem {
 public:
  explicit ScratchFileSystem(std::string path) : path_(std::move(path)) {}
  ~ScratchFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  ScratchFileSystem(const ScratchFileSystem&) = delete;
  ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

  // errno when the kernel refuses (not root, no CAP_SYS_ADMIN, a container).
  int Mount(const std::string& options) {
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_ ? 0 : errno;
  }
  int MakeReadOnly() {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? 0 : errno;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace setupcnv::testing
