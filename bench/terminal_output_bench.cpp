// What setupcnv sends to a real terminal, and what drawing costs the conversion:
//   first screen : the bytes up to the settled prompt, per TERM and locale, on an
//                  80x25 pseudo-terminal this program reads;
//   progress     : the bytes of each progress update while the setup file is a
//                  pipe fed one line at a time;
//   conversion   : N lines (default 1,000,000) converted on the pseudo-terminal
//                  (refreshes per second, bytes per refresh), in tmux (time and
//                  reads and bytes, through its pane output pipe) and headless
//                  (time).
//
//   terminal_output_bench [lines [directory]]
//
// lines (default 1000000) is a whole number above 0. The work is done in a
// fresh directory made inside `directory` (default $TMPDIR or /tmp) and removed
// at the end; nothing else in `directory` is touched.
//
// Budgets: first screen under 4096 bytes, a progress update under 48, at most
// about 60 refreshes a second, the conversion in tmux at most 1.2 times the
// headless one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "support/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
constexpr std::size_t kRecord = 253;

struct Budget {
  std::size_t first_screen_bytes = 4096;
  std::size_t progress_update_bytes = 48;
  double refreshes_per_second = 62;  // "about 60"
  double tmux_over_headless = 1.2;
};
constexpr Budget kBudget;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "terminal_output_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A setup line of 230 columns with the given race label (8) and number (2).
std::string Line(const std::string& label, const std::string& number) {
  std::string line;
  for (const char* name : {"Silver Arrow", "Morning Glory", "Dancing Brave", "red rum", "Shergar",
                           "Desert Orchid", "Night Nurse", "Arkle", "Golden Miller"}) {
    std::string field = name;
    field.resize(17, ' ');
    line += field;
  }
  line.resize(216, ' ');
  return line + "F070" + label + number + "\r\n";
}

// Every line a new label and number, so every refresh redraws the whole progress text.
std::string NumberedLine(long n) {
  char label[16];
  char number[8];
  std::snprintf(label, sizeof label, "R%07ld", n % 10000000);
  std::snprintf(number, sizeof number, "%2ld", n % 100);
  return Line(label, number);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using setupcnv::testing::PseudoTerminal;
using setupcnv::testing::PtyChunk;

// setupcnv with an 80x25 pseudo-terminal as its controlling terminal and its
// standard input, output and error.
class PtyRun : public PseudoTerminal {
 public:
  PtyRun(const std::string& program, const std::string& directory, const std::string& term,
         const std::string& locale) {
    if (!ok()) Fail("posix_openpt");
    if (!Start({.program = program,
                .arguments = {},
                .working_directory = directory,
                .environment = {{"TERM", term}, {"LC_ALL", locale}}}))
      Fail("fork");
  }

  void Type(const std::string& keys) const {
    if (!PseudoTerminal::Type(keys)) Fail("typing");
  }
};

std::size_t Total(const std::vector<PtyChunk>& chunks) {
  std::size_t total = 0;
  for (const PtyChunk& chunk : chunks) total += chunk.bytes.size();
  return total;
}

struct Terminal {
  const char* term;
  const char* locale;
};
constexpr Terminal kTerminals[] = {
    {"xterm-256color", "C.UTF-8"}, {"xterm-256color", "C"},
    {"tmux-256color", "C.UTF-8"},  {"tmux-256color", "C"},
    {"screen", "C.UTF-8"},         {"screen", "C"},
    {"linux", "C.UTF-8"},          {"linux", "C"},
    {"vt220", "C.UTF-8"},          {"vt220", "C"},
    {"xterm", "C.UTF-8"},          {"xterm", "C"},
};

bool ReportFirstScreens(const std::string& program, const std::string& directory) {
  std::printf("first screen (budget %zu bytes)\n", kBudget.first_screen_bytes);
  std::printf("  %-16s %-8s %7s %7s\n", "TERM", "locale", "bytes", "reads");
  bool within = true;
  for (const Terminal& terminal : kTerminals) {
    PtyRun run(program, directory, terminal.term, terminal.locale);
    std::vector<PtyChunk> chunks = run.ReadChunks(Milliseconds(300));
    std::size_t bytes = Total(chunks);
    within = within && bytes < kBudget.first_screen_bytes;
    std::printf("  %-16s %-8s %7zu %7zu\n", terminal.term, terminal.locale, bytes, chunks.size());
  }
  return within;
}

// The setup file is a pipe: each line written to it is read, shown and
// converted, and the program's next read stalls, which shows the screen.
bool ReportProgressUpdates(const std::string& program, const std::string& directory) {
  struct Step {
    const char* what;
    std::string line;
  };
  const Step steps[] = {
      {"first line", Line("ASCOT   ", " 1")},
      {"next race number", Line("ASCOT   ", " 2")},
      {"new course", Line("EPSOM   ", " 1")},
      {"all ten characters", Line("YORK-E  ", "12")},
      {"all ten characters", Line("R0000001", "99")},
      {"shorter line", NumberedLine(3).substr(0, 224) + "\r\n"},
  };
  std::printf("progress update (budget under %zu bytes), TERM=tmux-256color C.UTF-8\n",
              kBudget.progress_update_bytes);
  std::string fifo = directory + "/SETUP.TXT";
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0644) != 0) Fail("mkfifo");
  int feed = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (feed < 0) Fail(fifo);
  bool within = true;
  {
    PtyRun run(program, directory, "tmux-256color", "C.UTF-8");
    run.ReadChunks(Milliseconds(300));
    run.Type("\r");
    run.ReadChunks(Milliseconds(200));  // the chosen name shown again
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      if (write(feed, steps[i].line.data(), steps[i].line.size()) < 0) Fail("feeding the pipe");
      std::vector<PtyChunk> chunks = run.ReadChunks(Milliseconds(150));
      std::size_t bytes = Total(chunks);
      // The first line shows the whole progress text where nothing stood; the
      // others are the updates.
      if (i > 0) within = within && bytes < kBudget.progress_update_bytes;
      std::printf("  %-20s %3zu bytes in %zu read(s)\n", steps[i].what, bytes, chunks.size());
    }
  }
  close(feed);
  std::filesystem::remove(fifo);
  std::filesystem::remove(directory + "/racesetu.fil");
  return within;
}

void Generate(const std::string& path, long lines) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) Fail(path);
  for (long n = 0; n < lines; ++n) std::fputs(NumberedLine(n).c_str(), out);
  std::fclose(out);
}

void CheckRecords(const std::string& directory, long lines) {
  std::string path = directory + "/racesetu.fil";
  auto size = std::filesystem::file_size(path);
  if (size != static_cast<std::uintmax_t>(lines) * kRecord) {
    std::fprintf(stderr, "racesetu.fil holds %ju bytes, expected %ld\n", size,
                 lines * static_cast<long>(kRecord));
    std::exit(1);
  }
  std::filesystem::remove(path);
}

struct PtyConversion {
  double seconds;
  std::size_t refreshes;
  std::size_t bytes;
  std::size_t largest;
};

// Enter at the prompt, then every read until the program has handed off and
// its successor has ended. Each refresh is one write, and the reader, blocked
// in poll, takes each on its own: reads count refreshes.
PtyConversion ConvertOnPty(const std::string& program, const std::string& directory) {
  sync();
  PtyRun run(program, directory, "tmux-256color", "C.UTF-8");
  run.ReadChunks(Milliseconds(300));
  auto start = Clock::now();
  run.Type("\r");
  bool ended = false;
  std::vector<PtyChunk> chunks;
  while (!ended) {
    std::vector<PtyChunk> more = run.ReadChunks(Milliseconds(1000), &ended);
    chunks.insert(chunks.end(), more.begin(), more.end());
  }
  PtyConversion result{};
  result.seconds =
      std::chrono::duration<double>((chunks.empty() ? Clock::now() : chunks.back().at) - start)
          .count();
  result.refreshes = chunks.size();
  result.bytes = Total(chunks);
  for (const PtyChunk& chunk : chunks)
    result.largest = std::max(result.largest, chunk.bytes.size());
  return result;
}

// The pane's shell times the program; keys come from a pipe (Enter), the
// screen goes to the pane, which tmux reads and draws as it would for a user.
std::string TimedCommand(const std::string& program, const std::string& directory,
                         const std::string& result_file) {
  // Written under another name and renamed, so a reader waiting for the file reads it whole.
  return "cd " + Quote(directory) + " && s=$(date +%s%N) && printf '\\n' | " + Quote(program) +
         "; e=$(date +%s%N); echo $((e - s)) > " + Quote(result_file + ".new") + "; mv " +
         Quote(result_file + ".new") + " " + Quote(result_file);
}

double ReadSeconds(const std::string& path) {
  std::string text = ReadFile(path);
  std::filesystem::remove(path);
  if (text.empty()) {
    std::fprintf(stderr, "no timing in %s\n", path.c_str());
    std::exit(1);
  }
  return std::stod(text) / 1e9;
}

// Each timed run starts with no dirty pages left by the one before, which the
// kernel would otherwise make it write back.
double ConvertHeadless(const std::string& program, const std::string& directory) {
  sync();
  std::string result = directory + "/headless.ns";
  std::string command = "setsid -w sh -c " + Quote(TimedCommand(program, directory, result)) +
                        " < /dev/null > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) Fail("headless run");
  return ReadSeconds(result);
}

struct TmuxConversion {
  double seconds;
  std::size_t reads;  // by the pane's output pipe: about one a refresh
  std::size_t bytes;
};

// The pane's output pipe: counts the reads and bytes that come through it.
int CountReads(const std::string& result_file) {
  std::size_t reads = 0;
  std::size_t bytes = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ++reads;
    bytes += static_cast<std::size_t>(n);
  }
  bench::WriteFile(result_file + ".new",
                   std::to_string(reads) + " " + std::to_string(bytes) + "\n");
  std::filesystem::rename(result_file + ".new", result_file);
  return 0;
}

void WaitForFile(const std::string& path) {
  while (!std::filesystem::exists(path)) std::this_thread::sleep_for(Milliseconds(20));
}

TmuxConversion ConvertInTmux(const std::string& program, const std::string& directory) {
  std::string bench = std::filesystem::canonical("/proc/self/exe");
  std::string socket = directory + "/tmux.socket";
  std::string counts = directory + "/tmux.counts";
  std::string go = directory + "/go";
  std::string result = directory + "/tmux.ns";
  std::filesystem::remove(counts);
  std::filesystem::remove(go);
  std::string tmux = "tmux -u -S " + Quote(socket) + " -f /dev/null ";
  // The pane waits for the go-ahead, so its output pipe misses nothing.
  std::string pane = "while [ ! -e " + Quote(go) +
                     " ]; do sleep 0.01; done; export LC_ALL=C.UTF-8; " +
                     TimedCommand(program, directory, result) + "; exec sleep 100000";
  std::string start = tmux +
                      "start-server \\; set -g status off \\; set -g history-limit 0 \\; "
                      "set -g default-terminal tmux-256color \\; set -g default-shell /bin/sh \\; "
                      "new-session -d -s bench -x 80 -y 25 " +
                      Quote(pane) + " \\; pipe-pane -o -t bench " +
                      Quote(Quote(bench) + " --count-reads " + Quote(counts));
  if (std::system((start + " < /dev/null").c_str()) != 0) Fail("tmux");
  sync();
  bench::WriteFile(go, "");
  WaitForFile(result);
  std::this_thread::sleep_for(Milliseconds(200));  // the last bytes through the pipe
  std::system((tmux + "pipe-pane -t bench < /dev/null").c_str());
  WaitForFile(counts);
  std::system((tmux + "kill-server < /dev/null > /dev/null 2>&1").c_str());
  TmuxConversion conversion{ReadSeconds(result), 0, 0};
  std::istringstream(ReadFile(counts)) >> conversion.reads >> conversion.bytes;
  return conversion;
}

bool ReportConversion(const std::string& program, const std::string& directory, long lines) {
  std::fprintf(stderr, "generating %ld lines ...\n", lines);
  Generate(directory + "/SETUP.TXT", lines);
  std::printf("conversion of %ld lines, TERM=tmux-256color C.UTF-8, best of five\n", lines);

  // In turns, so that the machine's noise hits each alike.
  PtyConversion pty{1e9, 0, 0, 0};
  double headless = 1e9;
  TmuxConversion in_tmux{1e9, 0, 0};
  for (int round = 0; round < 5; ++round) {
    PtyConversion pty_run = ConvertOnPty(program, directory);
    CheckRecords(directory, lines);
    if (pty_run.seconds < pty.seconds) pty = pty_run;
    headless = std::min(headless, ConvertHeadless(program, directory));
    CheckRecords(directory, lines);
    TmuxConversion tmux_run = ConvertInTmux(program, directory);
    CheckRecords(directory, lines);
    if (tmux_run.seconds < in_tmux.seconds) in_tmux = tmux_run;
  }
  double pty_rate = static_cast<double>(pty.refreshes) / pty.seconds;
  double ratio = in_tmux.seconds / headless;
  std::printf("  headless         %7.3f s\n", headless);
  std::printf(
      "  pseudo-terminal  %7.3f s  %5zu refreshes (%.1f a second)  %zu bytes, largest %zu\n",
      pty.seconds, pty.refreshes, pty_rate, pty.bytes, pty.largest);
  std::printf("  tmux             %7.3f s  %5zu reads (%.1f a second)  %zu bytes\n",
              in_tmux.seconds, in_tmux.reads, static_cast<double>(in_tmux.reads) / in_tmux.seconds,
              in_tmux.bytes);
  std::printf("  tmux / headless  %7.2f  (budget %.1f)\n", ratio, kBudget.tmux_over_headless);
  return pty_rate <= kBudget.refreshes_per_second && ratio <= kBudget.tmux_over_headless;
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: terminal_output_bench [lines [directory]]\n"
               "  lines      setup lines of the timed conversions, default 1000000\n"
               "  directory  where a fresh work directory is made and removed again,\n"
               "             default $TMPDIR or /tmp\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--count-reads") return CountReads(argv[2]);
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout);
    return 0;
  }
  const std::optional<long> lines = bench::PositiveCount(argc > 1 ? argv[1] : "1000000");
  if (argc > 3 || !lines) {
    Usage(stderr);
    return 2;
  }
  const std::string directory = bench::MakeWorkDirectory(
      argc > 2 ? argv[2] : bench::DefaultParent(), "terminal_output_bench");
  std::string program = bench::SetupcnvPath();
  bench::MakeSuite(directory);
  bool within = ReportFirstScreens(program, directory);
  within = ReportProgressUpdates(program, directory) && within;
  within = ReportConversion(program, directory, *lines) && within;
  std::printf("%s\n", within ? "all within budget" : "OVER BUDGET");
  return within ? 0 : 1;
}
