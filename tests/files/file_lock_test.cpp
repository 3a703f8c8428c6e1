#include "files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/lock_file.h"
#include "support/lock_file_owner.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

using testing::EndedPid;
using testing::ScratchDirectory;
using testing::ThisHost;

// Many runs find the same stale lock file at once: a rename moves it only
// once, so exactly one of them ends up holding the lock, and the lock file
// under the name is the winner's.
TEST(LockFile, RunsTakingOverOneStaleFileAtOnceLeaveOneHolder) {
  constexpr int kRuns = 8;
  ScratchDirectory dir;
  const std::string path = dir.HostPath("racesetu.fil.lock");
  dir.Write("racesetu.fil.lock", ThisHost() + " " + std::to_string(EndedPid()) + "\n");
  // Closed by the parent: `start` to start every run at once, `finish` to let them end.
  int start[2];
  int finish[2];
  int results[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(finish), 0);
  ASSERT_EQ(pipe(results), 0);
  std::vector<pid_t> runs;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      close(finish[1]);
      close(results[0]);
      char go;
      if (read(start[0], &go, 1) != 0) _exit(3);  // all start when the pipe closes
      LockFile lock(path);
      pid_t holder = 0;
      const char taken = lock.TryTake(holder) ? 'T' : 'W';
      if (write(results[1], &taken, 1) != 1) _exit(3);
      // Held until the parent has looked at the lock file.
      if (read(finish[0], &go, 1) < 0) _exit(3);
      lock.Remove();  // _exit runs no destructor
      _exit(0);
    }
    runs.push_back(child);
  }
  close(start[0]);
  close(finish[0]);
  close(results[1]);
  close(start[1]);
  std::string taken;
  char result;
  while (static_cast<int>(taken.size()) < kRuns && read(results[0], &result, 1) == 1)
    taken += result;
  std::size_t holders = 0;
  for (char c : taken) holders += c == 'T' ? 1 : 0;
  EXPECT_EQ(holders, 1u) << taken;
  const std::string text = dir.Read("racesetu.fil.lock");
  const pid_t holder = static_cast<pid_t>(std::stol(text.substr(text.rfind(' ') + 1)));
  EXPECT_NE(std::find(runs.begin(), runs.end(), holder), runs.end()) << text;
  EXPECT_EQ(LockFile::Holder(path), holder);
  close(finish[1]);
  for (pid_t run : runs) waitpid(run, nullptr, 0);
  close(results[0]);
  EXPECT_FALSE(dir.Exists("racesetu.fil.lock")) << "each run removes only its own";
}

// A live holder is waited for, never taken over; a lock file taken away is
// no longer the holder's, and its release leaves the new one alone.
TEST(LockFile, ALiveHolderKeepsItAndATakenAwayFileIsLeftAlone) {
  ScratchDirectory dir;
  const std::string path = dir.HostPath("x.lock");
  {
    LockFile mine(path);
    pid_t holder = -1;
    ASSERT_TRUE(mine.TryTake(holder));
    EXPECT_EQ(LockFile::Holder(path), getpid());
    LockFile other(path);
    EXPECT_FALSE(other.TryTake(holder));
    EXPECT_EQ(holder, getpid());
    ASSERT_EQ(std::remove(path.c_str()), 0);
    dir.Write("x.lock", "elsewhere 1\n");
    EXPECT_FALSE(mine.Intact());
  }
  EXPECT_EQ(dir.Read("x.lock"), "elsewhere 1\n");
}

// Another process's record lock is reported with its pid, and asking takes nothing.
TEST(FileLock, WhoHoldsLockNamesTheHoldingProcess) {
  ScratchDirectory dir;
  dir.Write("racesetu.fil", "");
  const std::string path = dir.HostPath("racesetu.fil");
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(WhoHoldsLock(fd, path, true).held);
  int locked[2];
  int release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(release[1]);
    const FileLock lock = FileLock::Take(open(path.c_str(), O_RDWR), path, {});
    char done = lock.held() ? 'L' : 'N';
    if (write(locked[1], &done, 1) != 1) _exit(3);
    if (read(release[0], &done, 1) < 0) _exit(3);  // until the parent closes it
    _exit(0);
  }
  close(release[0]);
  close(locked[1]);
  char done;
  ASSERT_EQ(read(locked[0], &done, 1), 1);
  const LockHolder holder = WhoHoldsLock(fd, path, true);
  EXPECT_TRUE(holder.held);
  EXPECT_EQ(holder.pid, child);
  EXPECT_TRUE(WhoHoldsLock(fd, path, true).held) << "asking took nothing";
  close(release[1]);
  close(locked[0]);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(WhoHoldsLock(fd, path, true).held);
  close(fd);
}

}  // namespace
}  // namespace setupcnv
