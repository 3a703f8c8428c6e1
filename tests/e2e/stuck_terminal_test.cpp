// A terminal that stops taking output, as a frozen ssh session or a paused
// terminal does: the program still answers a signal that ends it, gives the
// terminal its settings back and dies by the signal, and a conversion goes on
// to its last record while nobody reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/held_lock.h"
#include "support/process_state.h"
#include "support/pseudo_terminal.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kAnswerLimit{1000};
// For the death itself: a busy machine may be slow to start the program, but
// the time from the signal to the death is what the test asserts on.
constexpr milliseconds kGenerousDeadline{30'000};

// How the terminal stops taking output.
enum class Stall {
  kUnread,  // its reader has stopped reading and what was written piles up
  kPaused,  // its output is suspended, as by XOFF
};

const char* StallName(Stall stall) { return stall == Stall::kUnread ? "unread" : "paused"; }

// The terminal end, opened in the test on a description of its own, to stall
// the terminal and to read its settings.
class TerminalEnd {
 public:
  explicit TerminalEnd(PseudoTerminal& pty) : fd_(pty.terminal()) {
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  int fd() const { return fd_; }

  // Makes the terminal take no more output. An unread terminal is filled up to
  // what it can hold, so the program's next write meets a full terminal
  // however few bytes its own drawing has sent so far.
  bool StopTakingOutput(Stall how) const {
    if (how == Stall::kPaused) return tcflow(fd_, TCOOFF) == 0;
    // The terminal moves what it holds along its own buffers in its own time,
    // so it is full only once no room has come for a while.
    constexpr int kRoomAwaitedMilliseconds = 250;
    const std::string filler(4096, ' ');
    for (int writes = 0; writes < 100'000; ++writes) {
      if (write(fd_, filler.data(), filler.size()) >= 0) continue;
      if (errno != EAGAIN) return false;
      pollfd room{fd_, POLLOUT, 0};
      if (poll(&room, 1, kRoomAwaitedMilliseconds) == 0) return true;
    }
    return false;
  }
  void TakeOutputAgain(Stall how) const {
    if (how == Stall::kPaused) tcflow(fd_, TCOON);
  }

  termios Mode() const {
    termios mode{};
    tcgetattr(fd_, &mode);
    return mode;
  }

 private:
  int fd_;
};

class StuckTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
  }

  // setupcnv on `pty`, drawn up to its prompt and waiting there for a key.
  bool StartAtThePrompt(PseudoTerminal& pty) const {
    if (!pty.Start({.program = BinaryPath("setupcnv"),
                    .arguments = {},
                    .working_directory = workspace_.path(),
                    .environment = {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}}))
      return false;
    return pty.ReadUntilQuiet("to convert", milliseconds(250), seconds(20)).find("to convert") !=
           std::string::npos;
  }

  Workspace workspace_;
};

// Resizes back and forth: each new size makes the program draw the whole
// screen again. Each time, waits until it has tried to: it has made a write
// call since, or it is blocked in one.
void ForceRedraws(const PseudoTerminal& pty) {
  for (int round = 0; round < 2; ++round) {
    const long long before = WriteCalls(pty.child());
    ASSERT_TRUE(pty.Resize(round % 2 == 0 ? 100 : 80, round % 2 == 0 ? 30 : 25));
    EXPECT_TRUE(TmuxSession::WaitFor(
        [&] {
          return WriteCalls(pty.child()) > before ||
                 BlockedInSystemCall(pty.child()) == std::optional<long>(SYS_write);
        },
        kGenerousDeadline))
        << "no redraw after a resize";
  }
}

TEST_F(StuckTerminalTest, SignalThatEndsTheProcessIsAnsweredWithinASecond) {
  struct Case {
    enum Stall stall;
    int signal;
  };
  for (const Case& c : {Case{Stall::kUnread, SIGTERM}, Case{Stall::kUnread, SIGHUP},
                        Case{Stall::kPaused, SIGTERM}, Case{Stall::kPaused, SIGHUP}}) {
    SCOPED_TRACE(std::string(StallName(c.stall)) + ", " + strsignal(c.signal));
    PseudoTerminal pty;
    ASSERT_TRUE(StartAtThePrompt(pty));
    TerminalEnd terminal(pty);
    ASSERT_GE(terminal.fd(), 0);
    ASSERT_EQ(terminal.Mode().c_lflag & ICANON, 0u) << "the program has the terminal in raw mode";
    ASSERT_TRUE(terminal.StopTakingOutput(c.stall));
    ForceRedraws(pty);

    ASSERT_TRUE(pty.Signal(c.signal));
    const auto sent = Clock::now();
    const ChildEnd end = pty.WaitForEnd(kGenerousDeadline);
    const auto answered = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
    EXPECT_TRUE(end.KilledBy(c.signal)) << end.Describe();
    EXPECT_LT(answered, kAnswerLimit);
    // The settings the terminal had before the program took it over.
    const termios given_back = terminal.Mode();
    EXPECT_NE(given_back.c_lflag & ICANON, 0u);
    EXPECT_NE(given_back.c_lflag & ECHO, 0u);
    terminal.TakeOutputAgain(c.stall);
  }
}

// A setup file of `lines` lines, every one a new race, so every refresh has
// something new to draw.
std::string ManyLines(int lines) {
  std::string text;
  for (int n = 0; n < lines; ++n) {
    char label[16];
    std::snprintf(label, sizeof label, "R%07d", n);
    text += SetupLine({.names = {"Arkle"}, .race_label = label}) + "\r\n";
  }
  return text;
}

TEST_F(StuckTerminalTest, ConversionOnATerminalNobodyReadsWritesEveryRecord) {
  constexpr int kLines = 100'000;
  workspace_.Write("SETUP.TXT", ManyLines(kLines));
  workspace_.Write("ONE.TXT", ManyLines(1));
  const std::string records = workspace_.HostPath("racesetu.fil");
  for (enum Stall stall : {Stall::kUnread, Stall::kPaused}) {
    SCOPED_TRACE(StallName(stall));
    std::remove(records.c_str());
    PseudoTerminal pty;
    ASSERT_TRUE(StartAtThePrompt(pty));
    TerminalEnd terminal(pty);
    ASSERT_GE(terminal.fd(), 0);
    ASSERT_TRUE(terminal.StopTakingOutput(stall));
    ASSERT_TRUE(pty.Type("\r"));

    // Every record, while the terminal takes nothing, and then the lock let
    // go: the last records are in the file before the run has synced them and
    // released it. A free lock counts only once the size is full, as the run
    // may let it go between its batches too.
    const auto full = static_cast<off_t>(kLines) * static_cast<off_t>(kRecordLength);
    struct stat status {};
    bool unlocked = false;
    EXPECT_TRUE(TmuxSession::WaitFor(
        [&] {
          const bool all_in = stat(records.c_str(), &status) == 0 && status.st_size >= full;
          unlocked = all_in && Unlocked(records);
          return unlocked;
        },
        kGenerousDeadline))
        << "racesetu.fil holds " << status.st_size << " bytes of " << full
        << (status.st_size >= full && !unlocked ? ", still locked" : "");
    // The run has let go of racesetu.fil, though it is still waiting to show
    // its last screen: another run in the same directory converts at once.
    EXPECT_TRUE(pty.WaitForEnd(milliseconds(0)).running());
    const HeadlessOutcome other = RunHeadless(workspace_, Keys("ONE.TXT\n"));
    EXPECT_EQ(other.status, kStandInExitCode);
    EXPECT_EQ(other.err, "");

    // Once the terminal takes output again, the screen catches up with the
    // latest state, not with every state it missed, and the run hands off.
    terminal.TakeOutputAgain(stall);
    bool ended = false;
    std::size_t caught_up = 0;
    const auto deadline = Clock::now() + kGenerousDeadline;
    while (!ended && Clock::now() < deadline) {
      for (const PtyChunk& chunk : pty.ReadChunks(milliseconds(500), &ended))
        caught_up += chunk.bytes.size();
      if (!pty.WaitForEnd(milliseconds(0)).running()) break;
    }
    const ChildEnd end = pty.WaitForEnd(kGenerousDeadline);
    EXPECT_TRUE(end.ExitedWith(kStandInExitCode)) << end.Describe();
    ASSERT_EQ(stat(records.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, full + static_cast<off_t>(kRecordLength));
    // A paused terminal held nothing back itself: all it shows is what the
    // program sent once it could.
    if (stall == Stall::kPaused) {
      EXPECT_LT(caught_up, 16'384u);
    }
  }
}

}  // namespace
}  // namespace setupcnv::testing
