// Whole-program benchmark: setupcnv converts a generated setup file of N lines
// (230 columns each) headless, against three floors measured in the same run:
//   read-only : the file's bytes read in the program's block size, nothing else;
//   syscalls  : the same reads plus one 253-byte write per line, which is every
//               system call the conversion itself cannot avoid;
//   synced    : the same again into a new file, then one fdatasync, as a run
//               makes its records durable before it hands off. On a real disk
//               (not tmpfs) this floor holds the disk's own write time.
// Each is run `runs` times in turn, so the machine's noise hits each alike;
// the medians are reported, as lines per second and as ratios, with the
// conversion's CPU time and peak memory.
//
//   conversion_bench [lines [directory [runs]]]
//
// lines (default 1000000) and runs (default 5) are whole numbers above 0. The
// work is done in a fresh directory made inside `directory` (default $TMPDIR
// or /tmp) and removed at the end; nothing else in `directory` is touched.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = 64 * 1024;  // the text reader's block size
constexpr std::size_t kRecord = 253;

std::string Line(long n) {
  static const char* names[] = {"Silver Arrow", "Morning Glory", "Dancing Brave",
                                "red rum",      "Shergar",       "Desert Orchid",
                                "Night Nurse",  "Arkle",         "Golden Miller"};
  std::string line;
  for (auto* name : names) {
    std::string field = name;
    field.resize(17, ' ');
    line += field;
  }
  line.resize(216, ' ');
  char tail[32];
  std::snprintf(tail, sizeof tail, "F07%cR%07ld%2ld", n % 3 == 0 ? '1' : '0', n % 10000000,
                n % 100);
  line += tail;
  line.resize(230, ' ');
  return line + "\r\n";
}

void Generate(const std::string& path, long lines) {
  FILE* out = std::fopen(path.c_str(), "wb");
  for (long n = 0; n < lines; ++n) std::fputs(Line(n).c_str(), out);
  std::fclose(out);
}

struct Result {
  double seconds;
  double cpu_seconds;  // user and system time: less disturbed by other load than `seconds`
  long peak_kib;
};

// Runs `body` in a child without a controlling terminal and with standard
// input from /dev/null, so setupcnv runs headless and takes the default name.
template <typename Body>
Result InChild(const std::string& directory, Body body) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(directory.c_str()) != 0) _exit(126);
    body();
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child failed with status %d\n", status);
    std::exit(1);
  }
  const auto in_seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return {seconds, in_seconds(usage.ru_utime) + in_seconds(usage.ru_stime), usage.ru_maxrss};
}

enum class Floor { kReadOnly, kWrite, kWriteAndSync };

void RunFloor(Floor floor) {
  const bool write_records = floor != Floor::kReadOnly;
  unlink("floor.fil");
  int in = open("SETUP.TXT", O_RDONLY);
  int out = write_records ? open("floor.fil", O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  std::vector<char> block(kBlock);
  char record[kRecord] = {};
  ssize_t n;
  while ((n = read(in, block.data(), block.size())) > 0) {
    if (!write_records) continue;
    for (ssize_t i = 0; i < n; ++i)
      if (block[i] == '\n' && write(out, record, kRecord) != static_cast<ssize_t>(kRecord))
        _exit(1);
  }
  if (floor == Floor::kWriteAndSync && fdatasync(out) != 0) _exit(1);
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: conversion_bench [lines [directory [runs]]]\n"
               "  lines      setup lines to convert, default 1000000\n"
               "  directory  where a fresh work directory is made and removed again,\n"
               "             default $TMPDIR or /tmp\n"
               "  runs       times each contender is run, medians shown, default 5\n");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What the runs measured, one entry a run.
struct Timings {
  std::vector<double> read_only;
  std::vector<double> floor;
  std::vector<double> synced_floor;
  std::vector<double> conversion;
  std::vector<double> conversion_cpu;
  long peak_kib = 0;
};

// Each contender in turn, `runs` times over; nothing when a conversion wrote the wrong length.
std::optional<Timings> TimeContenders(const std::string& directory, std::string program, long lines,
                                      long runs) {
  // Warm the page cache so every contender reads from memory.
  InChild(directory, [] { RunFloor(Floor::kReadOnly); });
  Timings timings;
  for (long run = 0; run < runs; ++run) {
    timings.read_only.push_back(InChild(directory, [] { RunFloor(Floor::kReadOnly); }).seconds);
    timings.floor.push_back(InChild(directory, [] { RunFloor(Floor::kWrite); }).seconds);
    timings.synced_floor.push_back(
        InChild(directory, [] { RunFloor(Floor::kWriteAndSync); }).seconds);
    std::filesystem::remove(directory + "/racesetu.fil");
    const Result converted = InChild(directory, [&] {
      char* args[] = {program.data(), nullptr};
      execve(program.c_str(), args, environ);
      _exit(127);
    });
    timings.conversion.push_back(converted.seconds);
    timings.conversion_cpu.push_back(converted.cpu_seconds);
    timings.peak_kib = std::max(timings.peak_kib, converted.peak_kib);
    auto size = std::filesystem::file_size(directory + "/racesetu.fil");
    if (size != static_cast<std::uintmax_t>(lines) * kRecord) {
      std::fprintf(stderr, "racesetu.fil holds %ju bytes, expected %ld\n", size,
                   lines * static_cast<long>(kRecord));
      return std::nullopt;
    }
  }
  return timings;
}

void Report(const Timings& timings, long lines, long runs) {
  const double read_only_seconds = Median(timings.read_only);
  const double floor_seconds = Median(timings.floor);
  const double synced_floor_seconds = Median(timings.synced_floor);
  const double conversion_seconds = Median(timings.conversion);
  auto rate = [&](double seconds) { return static_cast<double>(lines) / seconds; };
  std::printf("lines                  %ld, median of %ld runs\n", lines, runs);
  std::printf("read-only floor        %8.3f s  %12.0f lines/s\n", read_only_seconds,
              rate(read_only_seconds));
  std::printf("read+write floor       %8.3f s  %12.0f lines/s\n", floor_seconds,
              rate(floor_seconds));
  std::printf("read+write+sync floor  %8.3f s  %12.0f lines/s\n", synced_floor_seconds,
              rate(synced_floor_seconds));
  std::printf("setupcnv (headless)    %8.3f s  %12.0f lines/s  peak %ld KiB\n", conversion_seconds,
              rate(conversion_seconds), timings.peak_kib);
  std::printf("setupcnv CPU time      %8.3f s  (user and system)\n",
              Median(timings.conversion_cpu));
  std::printf("ratio to read-only     %8.2f\n", conversion_seconds / read_only_seconds);
  std::printf("ratio to read+write    %8.2f\n", conversion_seconds / floor_seconds);
  std::printf("ratio to synced floor  %8.2f\n", conversion_seconds / synced_floor_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<long> lines_given = bench::PositiveCount(argc > 1 ? argv[1] : "1000000");
  const std::optional<long> runs_given = bench::PositiveCount(argc > 3 ? argv[3] : "5");
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc > 4 || !lines_given || !runs_given) {
    Usage(stderr);
    return 2;
  }
  const long lines = *lines_given;
  const long runs = *runs_given;
  const std::string directory =
      bench::MakeWorkDirectory(argc > 2 ? argv[2] : bench::DefaultParent(), "conversion_bench");
  std::fprintf(stderr, "generating %ld lines in %s ...\n", lines, directory.c_str());
  Generate(directory + "/SETUP.TXT", lines);
  bench::MakeSuite(directory);
  const std::optional<Timings> timings =
      TimeContenders(directory, bench::SetupcnvPath(), lines, runs);
  if (!timings) return 1;
  Report(*timings, lines, runs);
}
