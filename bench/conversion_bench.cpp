// Whole-program benchmark: setupcnv converts a generated setup file of N lines
// (230 columns each) headless, against five floors measured in the same run:
//   read-only : the file's bytes read in the program's block size, nothing else;
//   per-record: the same reads plus one 253-byte write per line;
//   synced    : the same again into a new file, then one fdatasync;
//   copy      : the same reads, a 253-byte record per line copied into a
//               batch and written in writes of about 64 KiB: what the machine
//               needs to move the bytes, and the floor the conversion is held to;
//   durable copy: the copy, its write-back started every MiB and one
//               fdatasync at the end, as a run makes its records durable
//               before it hands off. On a real disk (not tmpfs) this floor
//               holds the disk's own write time.
// Each is run `runs` times in turn, so the machine's noise hits each alike;
// the medians are reported, as lines per second and as ratios, with the cpu
// time (user and system), its user part (what the program's own code costs,
// the rest being the kernel's) and the conversion's peak memory.
//
//   conversion_bench [lines [directory [runs [other-setupcnv ...]]]]
//
// Other setupcnv binaries (earlier builds, say) are run in turn with this
// build's, one after the other in each round, and shown beside it.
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
constexpr std::size_t kBatch = kBlock / kRecord * kRecord;  // whole records
constexpr off_t kWriteBackStep = 1024 * 1024;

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
  double cpu_seconds;   // user and system time: less disturbed by other load than `seconds`
  double user_seconds;  // the user-space part of it: what the program's own code costs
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
  return {seconds, in_seconds(usage.ru_utime) + in_seconds(usage.ru_stime),
          in_seconds(usage.ru_utime), usage.ru_maxrss};
}

enum class Floor { kReadOnly, kWrite, kWriteAndSync, kCopy, kDurableCopy };

// The gathered records of the copy floors, written when full and at the end.
struct CopyOut {
  int fd;
  bool durable;
  std::vector<char> batch = std::vector<char>(kBatch);
  std::size_t size = 0;
  off_t written = 0;
  off_t written_back = 0;

  // The record's bytes are copied in, as a conversion puts each record into its batch.
  void Add(const char* record) {
    std::memcpy(batch.data() + size, record, kRecord);
    size += kRecord;
    if (size + kRecord > batch.size()) Write();
  }
  void Write() {
    if (size != 0 && write(fd, batch.data(), size) != static_cast<ssize_t>(size)) _exit(1);
    written += static_cast<off_t>(size);
    size = 0;
    if (durable && written - written_back >= kWriteBackStep) {
      sync_file_range(fd, written_back, written - written_back, SYNC_FILE_RANGE_WRITE);
      written_back = written;
    }
  }
};

void RunFloor(Floor floor) {
  const bool write_records = floor != Floor::kReadOnly;
  const bool gather = floor == Floor::kCopy || floor == Floor::kDurableCopy;
  int in = open("SETUP.TXT", O_RDONLY);
  int out = write_records ? open("floor.fil", O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  CopyOut copy{out, floor == Floor::kDurableCopy};
  std::vector<char> block(kBlock);
  char record[kRecord] = {};
  ssize_t n;
  while ((n = read(in, block.data(), block.size())) > 0) {
    if (!write_records) continue;
    for (const char* at = block.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', block.data() + n - at))) != nullptr;
         ++at) {
      if (gather)
        copy.Add(record);
      else if (write(out, record, kRecord) != static_cast<ssize_t>(kRecord))
        _exit(1);
    }
  }
  if (gather) copy.Write();
  const bool sync = floor == Floor::kWriteAndSync || floor == Floor::kDurableCopy;
  if (sync && fdatasync(out) != 0) _exit(1);
}

// The last run's file is removed first and not timed, as it is for a conversion:
// freeing a quarter of a gigabyte costs a file system tens of milliseconds.
Result TimeFloor(const std::string& directory, Floor floor) {
  std::filesystem::remove(directory + "/floor.fil");
  return InChild(directory, [floor] { RunFloor(floor); });
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: conversion_bench [lines [directory [runs [other-setupcnv ...]]]]\n"
               "  lines      setup lines to convert, default 1000000\n"
               "  directory  where a fresh work directory is made and removed again,\n"
               "             default $TMPDIR or /tmp\n"
               "  runs       times each contender is run, medians shown, default 5\n"
               "  other-setupcnv  other setupcnv binaries, run in turn with this build's\n");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What the runs of one contender measured, one entry a run.
struct Runs {
  std::vector<double> seconds;
  std::vector<double> cpu_seconds;
  std::vector<double> user_seconds;
  void Add(const Result& result) {
    seconds.push_back(result.seconds);
    cpu_seconds.push_back(result.cpu_seconds);
    user_seconds.push_back(result.user_seconds);
  }
};

struct Timings {
  Runs read_only;
  Runs floor;
  Runs synced_floor;
  Runs copy;
  Runs durable_copy;
  Runs conversion;
  std::vector<Runs> others;  // one for each other binary, in the order given
  long peak_kib = 0;
};

// Converts with `program` into a fresh racesetu.fil; false when it wrote the wrong length.
bool Convert(const std::string& directory, std::string program, long lines, Runs& runs,
             long& peak_kib) {
  std::filesystem::remove(directory + "/racesetu.fil");
  const Result converted = InChild(directory, [&] {
    char* args[] = {program.data(), nullptr};
    execve(program.c_str(), args, environ);
    _exit(127);
  });
  runs.Add(converted);
  peak_kib = std::max(peak_kib, converted.peak_kib);
  auto size = std::filesystem::file_size(directory + "/racesetu.fil");
  if (size == static_cast<std::uintmax_t>(lines) * kRecord) return true;
  std::fprintf(stderr, "%s: racesetu.fil holds %ju bytes, expected %ld\n", program.c_str(), size,
               lines * static_cast<long>(kRecord));
  return false;
}

// Each contender in turn, `runs` times over; nothing when a conversion wrote the wrong length.
std::optional<Timings> TimeContenders(const std::string& directory, const std::string& program,
                                      const std::vector<std::string>& others, long lines,
                                      long runs) {
  // Warm the page cache so every contender reads from memory.
  InChild(directory, [] { RunFloor(Floor::kReadOnly); });
  Timings timings;
  timings.others.resize(others.size());
  for (long run = 0; run < runs; ++run) {
    timings.read_only.Add(InChild(directory, [] { RunFloor(Floor::kReadOnly); }));
    timings.floor.Add(TimeFloor(directory, Floor::kWrite));
    timings.synced_floor.Add(TimeFloor(directory, Floor::kWriteAndSync));
    timings.copy.Add(TimeFloor(directory, Floor::kCopy));
    timings.durable_copy.Add(TimeFloor(directory, Floor::kDurableCopy));
    if (!Convert(directory, program, lines, timings.conversion, timings.peak_kib)) return {};
    for (std::size_t k = 0; k < others.size(); ++k) {
      long other_peak_kib = 0;
      if (!Convert(directory, others[k], lines, timings.others[k], other_peak_kib)) return {};
    }
  }
  return timings;
}

void Report(const Timings& timings, const std::vector<std::string>& others, long lines, long runs) {
  struct Row {
    std::string name;
    const Runs& runs;
  };
  std::vector<Row> rows = {
      {"read-only floor", timings.read_only},       {"per-record floor", timings.floor},
      {"synced floor", timings.synced_floor},       {"copy floor", timings.copy},
      {"durable copy floor", timings.durable_copy}, {"setupcnv (headless)", timings.conversion},
  };
  for (std::size_t k = 0; k < others.size(); ++k)
    rows.push_back({"other setupcnv " + std::to_string(k + 1), timings.others[k]});
  std::printf("lines %ld, median of %ld runs\n", lines, runs);
  std::printf("%-22s %9s %14s %9s %9s\n", "", "wall s", "lines/s", "cpu s", "user s");
  for (const Row& row : rows) {
    if (row.runs.seconds.empty()) continue;
    const double seconds = Median(row.runs.seconds);
    std::printf("%-22s %9.3f %14.0f %9.3f %9.3f\n", row.name.c_str(), seconds,
                static_cast<double>(lines) / seconds, Median(row.runs.cpu_seconds),
                Median(row.runs.user_seconds));
  }
  std::printf("setupcnv peak memory  %ld KiB\n", timings.peak_kib);
  const double wall = Median(timings.conversion.seconds);
  const double cpu = Median(timings.conversion.cpu_seconds);
  std::printf("cpu to the copy floor's            %6.2f\n", cpu / Median(timings.copy.cpu_seconds));
  std::printf("wall to the copy floor's           %6.2f\n", wall / Median(timings.copy.seconds));
  std::printf("wall to the durable copy floor's   %6.2f\n",
              wall / Median(timings.durable_copy.seconds));
  std::printf("wall to the per-record floor's     %6.2f\n", wall / Median(timings.floor.seconds));
  for (std::size_t k = 0; k < others.size(); ++k)
    std::printf("other setupcnv %zu: %s\n", k + 1, others[k].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<long> lines_given = bench::PositiveCount(argc > 1 ? argv[1] : "1000000");
  const std::optional<long> runs_given = bench::PositiveCount(argc > 3 ? argv[3] : "5");
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (!lines_given || !runs_given) {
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
  const std::vector<std::string> others(argv + std::min(argc, 4), argv + argc);
  const std::optional<Timings> timings =
      TimeContenders(directory, bench::SetupcnvPath(), others, lines, runs);
  if (!timings) return 1;
  Report(*timings, others, lines, runs);
}
