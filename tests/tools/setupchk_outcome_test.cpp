// setupchk against the program itself: in workspaces with a fault at each
// stage of a run, and with setup files made at random, setupchk runs first
// (it must change nothing), then a real run without a terminal types the same
// name; the records it appended and the error it stopped with must be what
// setupchk said. And setupchk reads its input as a stream: its memory does
// not grow with the input, and an endless line ends with the run's error 5
// as soon as it is too long.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"
#include "tools/tool_run.h"

namespace setupcnv::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::int64_t records = 0;
  int error = 0;  // 0 when the run converts to the end; 53 when it finds no setup file
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.records << " records, error " << outcome.error;
}

bool operator==(const Outcome& a, const Outcome& b) {
  return a.records == b.records && a.error == b.error;
}

std::string Dos(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Line(std::string race_number = " 1") {
  SetupLineFields fields;
  fields.names = {"Arkle"};
  fields.race_number = std::move(race_number);
  return SetupLine(fields);
}

std::string Quoted(const std::string& argument) { return "'" + argument + "'"; }

// What setupchk's summary, its last line, says a run would do.
Outcome SetupchkOutcome(const ToolResult& result) {
  const std::string summary = result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1);
  if (summary.find(": a run would start the main program at once") != std::string::npos)
    return {0, 53};
  std::smatch match;
  Outcome outcome;
  if (std::regex_search(summary, match, std::regex(": a run would append (\\d+) record")))
    outcome.records = std::stoll(match[1]);
  else
    ADD_FAILURE() << "no summary in: " << result.out;
  if (std::regex_search(summary, match, std::regex(", then stop .* with error (\\d+)")))
    outcome.error = std::stoi(match[1]);
  return outcome;
}

int ExitCodeFor(const Outcome& outcome) {
  if (outcome.error == 0) return 0;
  return outcome.error == 53 ? 2 : 1;
}

std::int64_t WholeRecords(const std::string& path) {
  std::error_code failed;
  const auto size = fs::file_size(path, failed);
  return failed ? 0 : static_cast<std::int64_t>(size / kRecordLength);
}

// A run that is given `typed` at its prompt and any key at its error screen. It
// stops with no message only when it finds no setup file: it appends nothing then,
// where every other way through appends a record or shows an error.
Outcome RunOutcome(const Workspace& workspace, const std::string& typed,
                   const std::string& race_setup) {
  const std::int64_t before = WholeRecords(workspace.HostPath(race_setup));
  const HeadlessOutcome run = RunHeadless(workspace, Keys(typed + "\nx"));
  EXPECT_EQ(run.status, kStandInExitCode) << run.out << run.err;
  Outcome outcome;
  outcome.records = WholeRecords(workspace.HostPath(race_setup)) - before;
  std::smatch match;
  if (std::regex_search(run.err, match, std::regex("Error  (\\d+)  occured")))
    outcome.error = std::stoi(match[1]);
  else if (outcome.records == 0)
    outcome.error = 53;
  return outcome;
}

// Every file in the workspace and what it holds.
std::map<std::string, std::string> Contents(const Workspace& workspace) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(workspace.path())) {
    const std::string name = entry.path().lexically_relative(workspace.path());
    if (name == "out" || name == "err") continue;
    contents[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "(not a file)";
  }
  return contents;
}

// setupchk, then the run, in the same workspace; what each makes of it.
void ExpectSetupchkForesees(const Workspace& workspace, const std::string& typed,
                            const std::string& race_setup = "racesetu.fil") {
  const auto before = Contents(workspace);
  const ToolResult check = RunTool(workspace, "setupchk", Quoted(typed));
  EXPECT_EQ(Contents(workspace), before) << "setupchk changed the workspace";
  const Outcome foreseen = SetupchkOutcome(check);
  EXPECT_EQ(check.exit_code, ExitCodeFor(foreseen)) << check.out << check.err;
  EXPECT_EQ(RunOutcome(workspace, typed, race_setup), foreseen) << check.out;
}

std::string ConfigBytes(std::string_view root_dir, std::string_view sub_dir) {
  Workspace scratch;
  scratch.WriteConfig(root_dir, sub_dir);
  return scratch.Read("fwconfig.sys");
}

TEST(SetupchkOutcomeTest, ForeseesEachStageOfARun) {
  struct Case {
    std::string name;
    std::function<void(const Workspace&)> prepare;  // after a clean workspace is made
    std::string typed = "";
    std::string race_setup = "racesetu.fil";
  };
  const std::string three = Dos({Line(" 1"), Line(" 2"), Line(" 3")});
  const Case cases[] = {
      {"all well", [](const Workspace&) {}},
      {"no fwconfig.sys", [](const Workspace& w) { fs::remove(w.HostPath("fwconfig.sys")); }},
      {"fwconfig.sys of 10 bytes",
       [](const Workspace& w) { w.Write("fwconfig.sys", ConfigBytes("", "").substr(0, 10)); }},
      {"fwconfig.sys of 22 bytes, the directories blank",
       [](const Workspace& w) { w.Write("fwconfig.sys", ConfigBytes("", "").substr(0, 22)); }},
      {"fwconfig.sys in upper case",
       [](const Workspace& w) {
         fs::rename(w.HostPath("fwconfig.sys"), w.HostPath("FWCONFIG.SYS"));
       }},
      {"fwconfig.sys a directory",
       [](const Workspace& w) {
         fs::remove(w.HostPath("fwconfig.sys"));
         w.MakeDirectory("fwconfig.sys");
       }},
      {"a data directory that is not there", [](const Workspace& w) { w.WriteConfig("", "95"); }},
      {"a data directory on drive D:", [](const Workspace& w) { w.WriteConfig("D:\\DATA\\", ""); }},
      {"a data directory below this one",
       [](const Workspace& w) {
         w.MakeDirectory("data");
         w.WriteConfig("DATA\\", "");
       },
       "", "data/racesetu.fil"},
      {"racesetu.fil a directory", [](const Workspace& w) { w.MakeDirectory("racesetu.fil"); }},
      {"racesetu.fil with an incomplete record",
       [](const Workspace& w) { w.Write("racesetu.fil", std::string(600, 'r')); }},
      {"racesetu.fil a dangling link",
       [](const Workspace& w) { fs::create_symlink("elsewhere.fil", w.HostPath("racesetu.fil")); }},
      {"names.idx a directory", [](const Workspace& w) { w.MakeDirectory("names.idx"); }},
      {"a name the prompt refuses: too long a name part",
       [&](const Workspace& w) { w.Write("races_2026.txt", three); }, "races_2026.txt"},
      {"a name the prompt refuses: a plus", [&](const Workspace& w) { w.Write("a+b.txt", three); },
       "a+b.txt"},
      {"a name found by its short form",
       [&](const Workspace& w) { w.Write("racesoftoday", three); }, "RACESOFT.ODA"},
      {"a name that is not there", [](const Workspace&) {}, "NOSUCH.TXT"},
      {"a name that is not there, after a fault in fwconfig.sys",
       [](const Workspace& w) { fs::remove(w.HostPath("fwconfig.sys")); }, "NOSUCH.TXT"},
      {"a directory that is not there", [](const Workspace&) {}, "NODIR\\X.TXT"},
      {"a name on drive D:", [](const Workspace&) {}, "D:X.TXT"},
      {"a directory as the setup file", [](const Workspace& w) { w.MakeDirectory("SUB"); }, "SUB"},
      {"an empty setup file", [](const Workspace& w) { w.Write("SETUP.TXT", ""); }},
      {"an error at line 3",
       [](const Workspace& w) {
         w.Write("SETUP.TXT", Dos({Line(" 1"), Line(" 2"), Line("-%")}));
       }},
      {"a line too long to read",
       [](const Workspace& w) {
         w.Write("SETUP.TXT", Dos({Line(" 1"), std::string(40000, 'x'), Line(" 3")}));
       }},
      {"Unix line ends",
       [](const Workspace& w) { w.Write("SETUP.TXT", Line(" 1") + "\n" + Line(" 2") + "\n"); }},
      {"a Ctrl-Z in the second line",
       [](const Workspace& w) { w.Write("SETUP.TXT", Dos({Line(" 1")}) + "ab\x1a" + "cd\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", three);
    c.prepare(workspace);
    ExpectSetupchkForesees(workspace, c.typed, c.race_setup);
  }
}

// The name suggested for a name that the prompt refuses is one a run takes:
// the file copied to it converts.
TEST(SetupchkOutcomeTest, SuggestsAnEightThreeNameThatARunTakes) {
  const std::string three = Dos({Line(" 1"), Line(" 2"), Line(" 3")});
  struct Case {
    std::string typed;
    std::string suggested;
  };
  const Case cases[] = {
      {"races_2026.txt", "RACES_20.TXT"},
      {"a+b.txt", "A_B.TXT"},
      {"race;day.setup", "RACE_DAY.SET"},
      {".hidden.txt", "HIDDEN.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write(c.typed, three);
    const ToolResult refused = RunTool(workspace, "setupchk", Quoted(c.typed));
    EXPECT_EQ(SetupchkOutcome(refused), (Outcome{0, 64}));
    EXPECT_NE(refused.out.find(c.typed + ": note: the prompt takes 8.3 names only; named " +
                               c.suggested + " (rename or copy the file), it would be taken\n"),
              std::string::npos)
        << refused.out;
    workspace.Write(c.suggested, three);
    const ToolResult taken = RunTool(workspace, "setupchk", Quoted(c.suggested));
    EXPECT_EQ(SetupchkOutcome(taken), (Outcome{3, 0})) << taken.out;
    EXPECT_EQ(RunOutcome(workspace, c.suggested, "racesetu.fil"), (Outcome{3, 0}));
  }
}

// A setup file of random lines: good ones, and ones with every kind of fault
// and oddity a line can have, joined by random line ends.
std::string RandomSetupFile(std::mt19937& random) {
  const std::vector<std::function<std::string()>> kinds = {
      [] { return Line(" 7"); },
      [] { return Line("-%"); },
      [] { return Line("AB"); },
      [] { return Line(" 1").substr(0, 100); },
      [] { return std::string(); },
      [] { return Line("12") + "extra"; },
      [] { return std::string("ab\0cd", 5); },
      [] { return std::string("\x1a"); },
      [] { return std::string(33000, 'y'); },
  };
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  std::string file;
  const int lines = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < lines; ++i) {
    // Mostly good lines, so that runs get past their first lines.
    const bool good = std::uniform_int_distribution<int>(0, 2)(random) != 0;
    const std::size_t kind =
        good ? 0 : std::uniform_int_distribution<std::size_t>(1, kinds.size() - 1)(random);
    file += kinds[kind]();
    if (std::uniform_int_distribution<int>(0, 9)(random) != 0)
      file += ends[std::uniform_int_distribution<std::size_t>(0, ends.size() - 1)(random)];
  }
  return file;
}

TEST(SetupchkOutcomeTest, ForeseesRunsOfRandomSetupFiles) {
  std::mt19937 random(20261221);
  for (int i = 0; i < 40; ++i) {
    const std::string setup = RandomSetupFile(random);
    SCOPED_TRACE("setup file " + std::to_string(i) + ": " + std::to_string(setup.size()) +
                 " bytes");
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", setup);
    ExpectSetupchkForesees(workspace, "");
  }
}

struct StreamedRun {
  int exit_code = -1;
  std::string out;
  // The peak of its resident memory once it has taken all its input, in KiB;
  // 0 when it ended before.
  std::int64_t peak_kib = 0;
  std::int64_t bytes_fed = 0;  // what setupchk took before it ended
};

// Whether `child` has ended, without collecting it.
bool Ended(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

// The reader of the pipe has taken every byte written to it, or has ended. What it
// takes it has read through its buffer, so its memory for that input is all in use.
bool Drained(int write_end, pid_t reader) {
  for (;;) {
    int pending = 0;
    if (ioctl(write_end, FIONREAD, &pending) != 0) return false;
    if (pending == 0) return true;
    if (Ended(reader)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The peak resident memory of `pid` in KiB, from its status. (A child's
// getrusage peak also counts the memory of the test process that forked it.)
std::int64_t PeakResidentKib(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::stoll(status.substr(at + 6));
}

// setupchk in `dir` with `arguments`, its standard input fed with `limit` bytes
// of `next_block`'s blocks, or fewer when setupchk ends before it takes them.
StreamedRun RunOnPipe(const ScratchDirectory& dir, std::vector<std::string> arguments,
                      const std::function<std::string(std::int64_t)>& next_block,
                      std::int64_t limit) {
  int input[2];
  if (pipe(input) != 0) return {};
  const std::string out_path = dir.HostPath("out");
  std::string program = BinaryPath("tools/setupchk");
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 1);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  StreamedRun run;
  // The reader's going away is a failed write here, not a signal.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  while (run.bytes_fed < limit) {
    const std::string block =
        next_block(run.bytes_fed).substr(0, static_cast<std::size_t>(limit - run.bytes_fed));
    std::size_t written = 0;
    while (written < block.size()) {
      const ssize_t count = write(input[1], block.data() + written, block.size() - written);
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    run.bytes_fed += static_cast<std::int64_t>(written);
    if (written < block.size()) break;
  }
  if (Drained(input[1], child)) run.peak_kib = PeakResidentKib(child);
  close(input[1]);
  std::signal(SIGPIPE, old_handler);
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(out_path);
  return run;
}

TEST(SetupchkStreamTest, MemoryStaysFlatAndAnEndlessLineEndsWithError5) {
  Workspace workspace;
  workspace.WriteConfig("", "");
  workspace.WriteStandIn();
  const std::string line = Line(" 1") + "\r\n";
  std::string block;
  while (block.size() < 64 * 1024) block += line;
  const auto lines = [&](std::int64_t) { return block; };
  const std::vector<std::string> arguments = {"--quiet", "/dev/stdin"};

  const StreamedRun small = RunOnPipe(workspace, arguments, lines, 1024);
  EXPECT_EQ(small.exit_code, 0) << small.out;
  constexpr std::int64_t kLarge = std::int64_t{128} << 20;
  const StreamedRun large = RunOnPipe(workspace, arguments, lines, kLarge);
  EXPECT_EQ(large.exit_code, 0) << large.out;
  EXPECT_EQ(large.bytes_fed, kLarge);
  EXPECT_NE(large.out.find(": a run would append " +
                           std::to_string((kLarge + line.size() - 1) / line.size()) + " records"),
            std::string::npos)
      << large.out;
  ASSERT_NE(small.peak_kib, 0);
  EXPECT_LT(large.peak_kib - small.peak_kib, 1024)
      << small.peak_kib << " KiB for 1 KiB, " << large.peak_kib << " KiB for 128 MiB";

  // Bounded, so that a tool that reads all before it looks still ends.
  std::string xs(64 * 1024, 'x');
  const StreamedRun endless = RunOnPipe(
      workspace, arguments, [&](std::int64_t) { return xs; }, kLarge);
  EXPECT_EQ(endless.exit_code, 1);
  EXPECT_NE(endless.out.find("then stop at line 1 with error 5 Illegal function call"),
            std::string::npos)
      << endless.out;
  EXPECT_LT(endless.bytes_fed, std::int64_t{4} << 20);
}

}  // namespace
}  // namespace setupcnv::testing
