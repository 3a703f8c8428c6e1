// What the hand-off takes for the main program: never something it could hang
// on, and a program that may be run even where it may not be read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"

namespace setupcnv::testing {
namespace {

class MainProgramTest : public WorkspaceTest {
 protected:
  MainProgramTest() : WorkspaceTest("Arkle") {}
};

TEST_F(MainProgramTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0755) == 0; }},
      {"a device", [](const std::string& path) { return symlink("/dev/null", path.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(workspace_.HostPath("flngwrks"));
    std::filesystem::remove(workspace_.HostPath("racesetu.fil"));
    ASSERT_TRUE(c.make(workspace_.HostPath("flngwrks")));
    HeadlessOptions options = Keys("\nx");
    options.timeout = std::chrono::milliseconds(5000);
    HeadlessOutcome outcome = RunHeadless(workspace_, options);
    // Refused at the end of the run, and once more after the error line's key.
    EXPECT_EQ(outcome.status, 255) << outcome.err;
    const std::string why =
        workspace_.HostPath("flngwrks") + ": error 54 Bad file mode (not a regular file)\n";
    std::string expected = ErrorLine(54);
    expected.append(why).append(why);
    EXPECT_EQ(outcome.err, expected);
    EXPECT_TRUE(outcome.out.starts_with("\r\nBad file mode in line ")) << outcome.out;
    EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
  }
}

TEST_F(MainProgramTest, AProgramThatMayBeRunButNotReadIsStarted) {
  // A binary, since a script needs reading by its interpreter: echo shows the
  // arguments it was handed.
  std::filesystem::copy_file("/bin/echo", workspace_.HostPath("flngwrks"));
  ASSERT_EQ(chmod(workspace_.HostPath("flngwrks").c_str(), 0711), 0);
  ASSERT_EQ(chmod(workspace_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(workspace_.HostPath("fwconfig.sys").c_str(), 0666), 0);
  // The owner may read it whatever its mode: the run needs another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run setupcnv as nobody";
  HeadlessOptions options = Keys("\nx");
  options.arguments = {"handed", "off"};
  options.unprivileged = true;
  HeadlessOutcome outcome = RunHeadless(workspace_, options);
  if (outcome.status == kNotRunnableUnprivileged) GTEST_SKIP() << "cannot run setupcnv as nobody";
  EXPECT_EQ(outcome.status, 0) << outcome.err << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "handed off\n");
  EXPECT_EQ(workspace_.Read("racesetu.fil").size(), kRecordLength);
}

}  // namespace
}  // namespace setupcnv::testing
