// Micro-benchmarks of the per-line work: TextReader on full CR LF lines,
// ConvertSetupLine on full and short lines (and full ones into a batch's slots), and NumericValue
// on the texts the race-number columns hold, on longer forms, and on numbers of many digits or a
// large exponent.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "files/text_reader.h"
#include "record/convert_setup_line.h"
#include "record/numeric_value.h"

namespace setupcnv {
namespace {

// Builds one 230-column line without its line end: nine names of 17 columns (153), 63 blanks
// (216), four code characters (220), then an eight-column label and a two-digit number. The number
// runs from 10 to 99, so the length never varies: 7 gives "Newmkt 7" and "17", 63 gives "Newmkt 3"
// and "73".
std::string FullLine(int race_number) {
  static constexpr std::string_view kNames[] = {"Silver Arrow", "morning glory", "Dancing Brave",
                                                "red rum",      "Shergar",       "desert orchid",
                                                "Night Nurse",  "Arkle",         "golden miller"};
  std::string line;
  // A name may not exceed 17 characters: the subtraction is unsigned, so a longer one would ask
  // for an enormous run of blanks.
  for (const std::string_view name : kNames) line.append(name).append(17 - name.size(), ' ');
  line.append(63, ' ');
  line += "AB21";
  line += "Newmkt ";
  line += static_cast<char>('0' + race_number % 10);
  line += std::to_string(10 + race_number % 90);
  return line;
}

// Offsets 48 and 49 are the two code bytes that MakeSuite also fills; here they hold X and Y.
ConfigRecord Config() {
  ConfigRecord config;
  config.bytes[48] = 'X';
  config.bytes[49] = 'Y';
  config.bytes[88] = 0x34;
  config.bytes[89] = 0x12;
  return config;
}

// The same text over and over, handed out in the pieces the reader asks for.
class RepeatingSource final : public ByteSource {
 public:
  explicit RepeatingSource(std::string text) : text_(std::move(text)) {}
  // A read stops at the end of the text even when the buffer has room, and the next one starts
  // again from the front. For a nonzero capacity it never returns 0, so the reader meets no end of
  // file however many iterations run. The text must not be empty, since its size is the divisor of
  // the wrap.
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::size_t count = std::min(capacity, text_.size() - next_);
    std::memcpy(buffer, text_.data() + next_, count);
    next_ = (next_ + count) % text_.size();
    return count;
  }

 private:
  std::string text_;
  // Stays below the text's size between reads.
  std::size_t next_ = 0;
};

void BmTextReaderFullLine(benchmark::State& state) {
  std::string text;
  // 64 lines of 232 bytes make 14848 bytes, so a single read hands over less than a 64 KiB block.
  for (int i = 0; i < 64; ++i) text += FullLine(i) + "\r\n";
  TextReader reader(std::make_unique<RepeatingSource>(text), 64 * 1024);
  for ([[maybe_unused]] auto _ : state) {
    const std::string_view line = reader.ReadLine();
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
  // 230 columns plus CR LF.
  state.SetBytesProcessed(state.iterations() * 232);
}
BENCHMARK(BmTextReaderFullLine);

void BmConvertSetupLineFull(benchmark::State& state) {
  std::vector<std::string> lines;
  lines.reserve(64);
  // Built ahead of the timed loop, so that only the conversion is measured.
  for (int i = 0; i < 64; ++i) lines.push_back(FullLine(i));
  const ConfigRecord config = Config();
  RaceSetupRecord record;
  std::size_t next = 0;
  for ([[maybe_unused]] auto _ : state) {
    ConvertSetupLine(lines[next++ & 63], config, record);
    benchmark::DoNotOptimize(record.bytes.data());
    // Makes the compiler treat the record's bytes as read, so it cannot drop the stores of one
    // iteration because the next overwrites them.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 230);
}
BENCHMARK(BmConvertSetupLineFull);

// Straight into the slots of a batch of whole records, as a run fills the batch it writes.
void BmConvertSetupLineIntoBatch(benchmark::State& state) {
  std::vector<std::string> lines;
  lines.reserve(64);
  for (int i = 0; i < 64; ++i) lines.push_back(FullLine(i));
  const ConfigRecord config = Config();
  // Rounds down to whole records: at 253 bytes each, 65536 / 253 gives 259 slots, or 65527 bytes.
  constexpr std::size_t kSlots = 64 * 1024 / kRaceSetupRecordLength;
  std::vector<std::uint8_t> batch(kSlots * kRaceSetupRecordLength);
  std::size_t next = 0;
  std::size_t slot = 0;
  for ([[maybe_unused]] auto _ : state) {
    ConvertSetupLine(lines[next++ & 63], config,
                     std::span<std::uint8_t, kRaceSetupRecordLength>(
                         batch.data() + slot * kRaceSetupRecordLength, kRaceSetupRecordLength));
    slot = slot + 1 == kSlots ? 0 : slot + 1;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(batch.data());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 230);
}
BENCHMARK(BmConvertSetupLineIntoBatch);

void BmConvertSetupLineShort(benchmark::State& state) {
  // Twelve characters, so the line ends inside the first 17-column name and every later column is
  // absent.
  const std::string line = "Silver Arrow";
  const ConfigRecord config = Config();
  RaceSetupRecord record;
  for ([[maybe_unused]] auto _ : state) {
    ConvertSetupLine(line, config, record);
    benchmark::DoNotOptimize(record.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BmConvertSetupLineShort);

// N is deduced from the array, and the index wraps by comparison, so a list of any length works.
// The time reported is an average over the list's mix of texts, not the cost of any one of them.
template <std::size_t N>
void RunNumericValue(benchmark::State& state, const std::string_view (&texts)[N]) {
  std::size_t next = 0;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(NumericValue(texts[next]));
    next = next + 1 == N ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr std::string_view kRaceNumberTexts[] = {"12", " 7", "7 ", "  ", "-3", "99", "&5", ".5"};
constexpr std::string_view kLongTexts[] = {"123.456", "1.5E+1", "&HFF", "32767%", "1.2345@"};
// The first text has 23 digits, more than a 64-bit integer can hold.
constexpr std::string_view kManyDigitTexts[] = {"12345678901234567890123", "1e-30", "1.5e300"};

void BmNumericValueRaceNumber(benchmark::State& state) { RunNumericValue(state, kRaceNumberTexts); }
BENCHMARK(BmNumericValueRaceNumber);

void BmNumericValueLonger(benchmark::State& state) { RunNumericValue(state, kLongTexts); }
BENCHMARK(BmNumericValueLonger);

void BmNumericValueManyDigits(benchmark::State& state) { RunNumericValue(state, kManyDigitTexts); }
BENCHMARK(BmNumericValueManyDigits);

}  // namespace
}  // namespace setupcnv

// Defines main, so it stands outside the namespaces; it runs the benchmarks that the BENCHMARK
// lines registered during static initialisation.
BENCHMARK_MAIN();
