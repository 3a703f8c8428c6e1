// A data directory shared by several people: whoever is refused a data file is
// told who owns it, its mode and who they are, and how a directory is shared;
// setupchk, run by the same person first, says the same.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"
#include "support/unprivileged_user.h"
#include "tools/tool_run.h"

namespace setupcnv::testing {
namespace {

constexpr std::string_view kSharing =
    "; to share a data directory, make it a setgid directory of the sharing group and let "
    "everyone use umask 002";

// The line of `text` that holds `part`; empty when none does.
std::string LineWith(const std::string& text, std::string_view part) {
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return {};
  const std::size_t start =
      text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

class SharingTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // Another user has to meet the modes; only root can be another user here.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run setupcnv as another user";
    if (!CanRunUnprivileged(BinaryPath("setupcnv")))
      GTEST_SKIP() << "cannot run setupcnv as another user";
    you_ = getpwuid(kUnprivilegedId)->pw_name;
  }

  std::string you_;
};

TEST_F(SharingTest, ARefusedDataFileSaysWhoOwnsItItsModeAndWhoAsks) {
  struct Case {
    std::string what;
    std::function<void(const Workspace&)> prepare;
    std::string reason;       // the diagnostic line's reason, up to the words on sharing
    bool umask_0222 = false;  // the run's umask takes every write bit away
  };
  const std::string directory = workspace_.path().substr(workspace_.path().rfind('/') + 1);
  const Case cases[] = {
      {"racesetu.fil left by its creator as 0644",
       [](const Workspace& w) {
         w.Write("racesetu.fil", "");
         chmod(w.HostPath("racesetu.fil").c_str(), 0644);
         chmod(w.path().c_str(), 0777);
       },
       "racesetu.fil is owned by root:root, mode 0644, and you are " + you_ + ": not writable"},
      {"a data directory that only its owner may write, the data files missing",
       [](const Workspace& w) { chmod(w.path().c_str(), 0755); },
       "the directory " + directory + " is owned by root:root, mode 0755, and you are " + you_ +
           ": no file can be made in it"},
      // The run's own umask leaves its new racesetu.fil unwritable: the mode was the user's
      // choice, and is kept.
      {"a umask of 0222, the data files missing",
       [](const Workspace& w) { chmod(w.path().c_str(), 0777); },
       "racesetu.fil is owned by " + you_ + ":", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"racesetu.fil", "raceline.fil", "names.idx"})
      std::remove(workspace_.HostPath(file).c_str());
    c.prepare(workspace_);
    // setupchk does not foresee a umask yet: it is given none.
    const ToolResult foreseen =
        RunTool(workspace_, "setupchk", "",
                {.environment = ShellQuote(BinaryPath("tests/run_unprivileged"))});
    HeadlessOptions options = Keys("\n");
    options.unprivileged = true;
    if (c.umask_0222) options.in_child = [] { umask(0222); };
    const HeadlessOutcome outcome = RunHeadless(workspace_, options);

    const std::string line = LineWith(outcome.err, "error 75");
    ASSERT_FALSE(line.empty()) << outcome.err;
    EXPECT_NE(line.find("error 75 Path/File access error (" + c.reason), std::string::npos) << line;
    EXPECT_NE(line.find(kSharing), std::string::npos) << line;
    if (!c.umask_0222) {
      EXPECT_NE(foreseen.out.find(line), std::string::npos) << foreseen.out;
    }
    if (c.umask_0222) {
      struct stat status {};
      ASSERT_EQ(stat(workspace_.HostPath("racesetu.fil").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0444u);  // not widened behind the user's back
    }
    EXPECT_EQ(workspace_.Read("racesetu.fil"), "");
  }
}

}  // namespace
}  // namespace setupcnv::testing
