// TextReader against a direct reading of the line rules over the whole byte
// string at once. The fuzzer also picks the buffer size, how much each read
// of the source delivers (as a pipe would), how often the body is repeated
// (so lines can reach the 32767 limit) and where AtEnd is asked in between.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/text_reader.h"
#include "fuzz_check.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

constexpr char kNul = 0;
constexpr char kLf = 10;
constexpr char kCr = 13;
constexpr char kCtrlZ = 26;
constexpr std::size_t kLineLimit = 32767;

// Hands out `bytes` in reads of the sizes in `sizes`, in turn.
class ChoppedSource : public ByteSource {
 public:
  ChoppedSource(std::string bytes, std::vector<std::size_t> sizes)
      : bytes_(std::move(bytes)), sizes_(std::move(sizes)) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    std::size_t count = std::min(capacity, bytes_.size() - at_);
    if (!sizes_.empty()) count = std::min(count, sizes_[reads_++ % sizes_.size()]);
    std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> sizes_;  // none 0, so 0 comes only at the end
  std::size_t at_ = 0;
  std::size_t reads_ = 0;
};

struct ReferenceLine {
  std::string text;
  bool too_long = false;  // error 5
};

// All the lines of `bytes`: a Ctrl-Z ends the data; CR ends a line and takes
// an LF right after it along; an LF is part of the line, and so is a CR right
// after such an LF; NUL is dropped, but it still stands between an LF and a
// CR, as it does between a CR and an LF.
std::vector<ReferenceLine> ReferenceLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<ReferenceLine> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string line;
    bool after_lf = false;
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == kNul) {
        after_lf = false;
        continue;
      }
      if (c == kCr && !after_lf) {
        if (at < bytes.size() && bytes[at] == kLf) ++at;
        break;
      }
      line.push_back(c);
      after_lf = c == kLf;
    }
    const bool too_long = line.size() >= kLineLimit;
    lines.push_back({std::move(line), too_long});
    if (too_long) break;
  }
  return lines;
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  FuzzedDataProvider input(data, size);
  const auto buffer_size = input.ConsumeIntegralInRange<std::size_t>(1, 600);
  std::vector<std::size_t> read_sizes(input.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (std::size_t& read_size : read_sizes)
    read_size = input.ConsumeIntegralInRange<std::size_t>(1, 1024);
  const auto repeat_byte = input.ConsumeIntegral<std::uint8_t>();
  const std::size_t repeats = repeat_byte < 240 ? 1 : 8 * (repeat_byte - 239);
  const auto at_end_pattern = input.ConsumeIntegral<std::uint32_t>();
  const std::string body = input.ConsumeRemainingBytesAsString();
  std::string bytes;
  for (std::size_t i = 0; i < repeats; ++i) bytes += body;

  const std::vector<ReferenceLine> expected = ReferenceLines(bytes);
  TextReader reader(std::make_unique<ChoppedSource>(bytes, read_sizes), buffer_size);
  std::string_view line;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if ((at_end_pattern >> (i % 32)) & 1) {
      FUZZ_CHECK(!reader.AtEnd(), "AtEnd before line %zu of %zu", i + 1, expected.size());
    }
    const int error = testing::RaisedError([&] { line = reader.ReadLine(); });
    if (expected[i].too_long) {
      FUZZ_CHECK(error == error::kIllegalFunctionCall, "line %zu: error %d, expected 5", i + 1,
                 error);
      FUZZ_CHECK(std::string_view(expected[i].text).starts_with(reader.LineSoFar()),
                 "line %zu: what was read of it is not its start", i + 1);
      return 0;  // the run ends there
    }
    FUZZ_CHECK(error == 0, "line %zu: error %d", i + 1, error);
    FUZZ_CHECK(line == expected[i].text, "line %zu: %zu bytes, expected %zu", i + 1, line.size(),
               expected[i].text.size());
    FUZZ_CHECK(reader.AtEnd() == (i + 1 == expected.size()), "AtEnd after line %zu of %zu", i + 1,
               expected.size());
  }
  FUZZ_CHECK(testing::RaisedError([&] { reader.ReadLine(); }) == error::kInputPastEndOfFile,
             "no error 62 after the end");
  FUZZ_CHECK(reader.LineSoFar().empty(), "a line after error 62");
  FUZZ_CHECK(reader.AtEnd(), "not at the end after error 62");
  return 0;
}
