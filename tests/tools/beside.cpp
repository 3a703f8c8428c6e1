#include "tools/beside.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

namespace setupcnv::testing {
namespace {

// Forks `body`, which writes one byte to its descriptor once its fault stands
// (or exits when it cannot make it); returns the child, or -1 when it ended
// without making the fault.
pid_t StartReady(const std::function<bool(int ready)>& body) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (!body(ends[1])) _exit(1);
    for (;;) pause();
  }
  close(ends[1]);
  char ready = 0;
  const bool made = read(ends[0], &ready, 1) == 1;
  close(ends[0]);
  if (made) return child;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

bool SayReady(int ready) { return write(ready, "r", 1) == 1; }

}  // namespace

pid_t StartLateWriter(const std::string& path, std::string text) {
  return StartReady([path, text = std::move(text)](int ready) {
    if (!SayReady(ready)) return false;
    // The reader has had its chance to find no writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = open(path.c_str(), O_WRONLY);
    std::size_t written = 0;
    while (fd >= 0 && written < text.size()) {
      const ssize_t count = write(fd, text.data() + written, text.size() - written);
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    _exit(0);
  });
}

pid_t StartLockHolder(const std::string& path) {
  return StartReady([&path](int ready) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 && SayReady(ready);
  });
}

pid_t StartRunningCopy(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("3600"), nullptr};
    execv(path.c_str(), argv);
    _exit(127);
  }
  // Running once its executable is the copy.
  const std::string exe = "/proc/" + std::to_string(child) + "/exe";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code failed;
    if (std::filesystem::read_symlink(exe, failed) == path) return child;
    if (waitpid(child, nullptr, WNOHANG) == child) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

pid_t StartLeaseHolder(const std::string& path) {
  return StartReady([&path](int ready) {
    // The break's signal must not end the holder: the lease stays until the
    // kernel's break time is up, long after both runs.
    signal(SIGIO, SIG_IGN);
    const int fd = open(path.c_str(), O_RDONLY);
    return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 && SayReady(ready);
  });
}

}  // namespace setupcnv::testing
