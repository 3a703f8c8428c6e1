// racesetu.fil replaced by another program (a tool that rewrites it safely
// renames its copy over the name; a restore from a backup): a run that opened
// the file earlier writes into the file the name names, or says that it could
// not, and never writes into a file nobody can see without a word.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/held_lock.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// An OFD write lock on the whole of an open file, as a tool that rewrites
// racesetu.fil takes it; close-on-exec, so the run does not inherit it.
class HeldFile {
 public:
  HeldFile(const std::string& path, bool locked)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ = !locked || (fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0);
  }
  ~HeldFile() { close(fd_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool ok() const { return fd_ >= 0 && locked_; }
  off_t size() const {
    struct stat status;
    return fstat(fd_, &status) == 0 ? status.st_size : -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

class ReplacedFileTest : public WorkspaceTest {
 protected:
  ReplacedFileTest() : WorkspaceTest("Arkle", MainProgram::kStandIn) {}
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_.Write("racesetu.fil", std::string(kRecordLength, 'O'));
  }
  // The copy a tool writes, renamed over racesetu.fil: one record of 'N'.
  void Replace() const {
    workspace_.Write("racesetu.new", std::string(kRecordLength, 'N'));
    ASSERT_EQ(std::rename(workspace_.HostPath("racesetu.new").c_str(),
                          workspace_.HostPath("racesetu.fil").c_str()),
              0);
  }
  std::string Path() const { return workspace_.HostPath("racesetu.fil"); }
};

// At the prompt the run has had the file open since its configuration stage.
// A tool that holds the old file's lock makes the run wait for it too.
TEST_F(ReplacedFileTest, AFileReplacedBeforeTheAppendGetsTheRecords) {
  for (const bool tool_locks : {false, true}) {
    SCOPED_TRACE(tool_locks ? "by a tool that holds the lock" : "by one that takes no lock");
    workspace_.Write("racesetu.fil", std::string(kRecordLength, 'O'));
    auto old_file = std::make_unique<HeldFile>(Path(), tool_locks);
    ASSERT_TRUE(old_file->ok());
    auto tmux = StartIn(workspace_, SetupcnvCommand());
    WaitForPrompt(*tmux);
    if (!tool_locks) {
      ASSERT_NO_FATAL_FAILURE(Replace());
    }
    tmux->SendKeys({"Enter"});
    if (tool_locks) {
      ASSERT_TRUE(tmux->WaitForText("racesetu.fil in use by another run: waiting")) << Dump(*tmux);
      ASSERT_NO_FATAL_FAILURE(Replace());
      const off_t old_size = old_file->size();
      old_file.reset();  // the tool lets go of the old file once its copy is in place
      EXPECT_EQ(old_size, static_cast<off_t>(kRecordLength));
    }
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    const std::string file = workspace_.Read("racesetu.fil");
    ASSERT_EQ(file.size(), 2 * kRecordLength);
    EXPECT_EQ(file.substr(0, kRecordLength), std::string(kRecordLength, 'N'));
    EXPECT_EQ(file.substr(kRecordLength + kFirstNameOffset, 5), "ARKLE");
    if (old_file) {
      EXPECT_EQ(old_file->size(), static_cast<off_t>(kRecordLength)) << "untouched";
    }
  }
}

// Replaced while the run appends: its records went to a file that no longer
// has the name. The run cannot take them back, but it says so.
TEST_F(ReplacedFileTest, AFileReplacedUnderTheLockIsAnError) {
  std::string text;
  for (int line = 0; line < 200000; ++line) text += SetupLine({{"Arkle"}}) + "\r\n";
  workspace_.Write("BIG.TXT", text);
  for (const bool tool_locks : {false, true}) {
    SCOPED_TRACE(tool_locks ? "by a tool that locks its copy" : "by one that takes no lock");
    // Stopped while it holds the lock, so that the rename lands under it. The
    // conversion is fast, so a run that has let go before it could be stopped
    // is tried again.
    std::optional<HeldFile> old_file;
    std::optional<HeadlessRun> run;
    for (int attempt = 0; attempt < 10 && !run; ++attempt) {
      workspace_.Write("racesetu.fil", "");
      old_file.emplace(Path(), false);
      run.emplace(workspace_.path(), Keys("big.txt\nx"));
      const bool locked = TmuxSession::WaitFor([&] { return !Unlocked(Path()); });
      ASSERT_EQ(kill(run->pid(), SIGSTOP), 0);
      if (locked && !Unlocked(Path())) break;
      ASSERT_EQ(kill(run->pid(), SIGCONT), 0);
      run->Finish();
      run.reset();
    }
    ASSERT_TRUE(run.has_value()) << "no run could be stopped while it held the lock";
    workspace_.Write("racesetu.new", std::string(kRecordLength, 'N'));
    HeldFile copy(workspace_.HostPath("racesetu.new"), tool_locks);
    ASSERT_TRUE(copy.ok());
    ASSERT_EQ(std::rename(workspace_.HostPath("racesetu.new").c_str(), Path().c_str()), 0);
    ASSERT_EQ(kill(run->pid(), SIGCONT), 0);
    HeadlessOutcome outcome = run->Finish();
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    EXPECT_NE(outcome.err.find(ErrorLine(70) + Path() +
                               ": error 70 Permission denied (replaced by another program while "
                               "records were written to it"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(workspace_.Read("racesetu.fil"), std::string(kRecordLength, 'N'));
    EXPECT_EQ(old_file->size(), static_cast<off_t>(200000 * kRecordLength)) << "all went there";
  }
}

}  // namespace
}  // namespace setupcnv::testing
