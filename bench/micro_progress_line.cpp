// Micro-benchmarks of the progress line a conversion writes for every setup
// line: written at once (colours, cursor, line of pieces) and written through
// WriteLineAt, which holds it until the cells are looked at. The device only
// counts the changes it is told of, as a terminal between two refreshes does.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "screen/console.h"

namespace setupcnv {
namespace {

class CountingDevice final : public ConsoleDevice {
 public:
  void Bell() override {}
  void ScreenChanged(const Console& /*console*/) override { ++changes; }
  void Flush(const Console& /*console*/) override {}
  void KeepAnswering(const Console& /*console*/) override {}
  Key WaitKey(const Console& /*console*/, CursorShape /*shape*/) override { return Key::Char(13); }
  std::optional<Key> TakeKey(const Console& /*console*/) override { return std::nullopt; }
  void AwaitKey(const Console& /*console*/) override {}
  void DiscardKeys() override {}
  void Release(ReleaseMode /*mode*/) override {}
  bool has_display() const override { return true; }

  long changes = 0;
};

// The race label and number columns of full setup lines: always 8 and 2
// characters, whatever they hold.
constexpr std::array<std::string_view, 4> kLabels = {"Newmkt 1", "Ascot  2", "York    ",
                                                     "Ayr   10"};
constexpr std::array<std::string_view, 4> kNumbers = {"12", " 3", "7 ", "10"};

void BmProgressLineAtOnce(benchmark::State& state) {
  CountingDevice device;
  Console console(device);
  std::size_t n = 0;
  for ([[maybe_unused]] auto _ : state) {
    console.SetColours(colour::kYellow, colour::kCyan);
    console.MoveCursor(10, 15);
    console.WriteLine({kLabels[n % 4], " Race# ", kNumbers[n % 4]});
    ++n;
  }
  benchmark::DoNotOptimize(console.CellAt(10, 15));
}
BENCHMARK(BmProgressLineAtOnce);

void BmProgressLineHeld(benchmark::State& state) {
  CountingDevice device;
  Console console(device);
  std::size_t n = 0;
  for ([[maybe_unused]] auto _ : state) {
    console.WriteLineAt({10, 15}, colour::kYellow, colour::kCyan,
                        {kLabels[n % 4], " Race# ", kNumbers[n % 4]});
    ++n;
  }
  benchmark::DoNotOptimize(console.CellAt(10, 15));
}
BENCHMARK(BmProgressLineHeld);

}  // namespace
}  // namespace setupcnv

BENCHMARK_MAIN();
