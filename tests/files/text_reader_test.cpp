#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/case_name.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

using testing::RaisedError;

// Hands out `bytes` at most `piece` at a time, so that line ends fall across refills.
class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string bytes, std::size_t piece, int* reads)
      : bytes_(std::move(bytes)), piece_(piece), reads_(reads) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    ++*reads_;
    std::size_t count = std::min({capacity, piece_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
  int* reads_;
};

struct Reader {
  Reader(std::string bytes, std::size_t buffer_size, std::size_t piece = 1 << 20)
      : text(std::make_unique<MemorySource>(std::move(bytes), piece, &reads), buffer_size) {}
  int reads = 0;
  TextReader text;
};

// Reads as the run does: a line while the file is not at its end.
std::vector<std::string> LinesOf(TextReader& text) {
  std::vector<std::string> lines;
  while (!text.AtEnd()) lines.emplace_back(text.ReadLine());
  return lines;
}

struct SplitCase {
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.bytes); }

const SplitCase kSplits[] = {
    {"A\r\nB\r\n", {"A", "B"}},
    {"A\rB\r", {"A", "B"}},
    {"A\r\r\nB", {"A", "", "B"}},
    {"A\nB\n", {"A\nB\n"}},
    {"A\n\rB\r\n", {"A\n\rB"}},
    {std::string("A\0B\r\n", 5), {"AB"}},
    {"A\x1a"
     "B\r\n",
     {"A"}},
    {"A\r\n\r\n", {"A", ""}},
    {"", {}},
    {"\x1a"
     "A\r\n",
     {}},
    {"AB", {"AB"}},
    {"A\r", {"A"}},
    {"A\r\x1a"
     "B",
     {"A"}},
    // A CR ends the line again once it no longer follows an LF directly.
    {"A\n\r\rB", {"A\n\r", "B"}},
    {"A\n\r\n", {"A\n\r\n"}},
    {std::string("A\n\0\rB", 5), {"A\n", "B"}},
    // What follows a lone CR is put back for the next line.
    {std::string("A\r\0B", 4), {"A", "B"}},
    {std::string("\0", 1), {""}},
    // Longer runs, with other low bytes and high bytes, and the line ends on
    // either side of eight-byte steps.
    {"0123456\t89ABCDEF\x1b"
     "GHIJKLMNOP\r\nQRSTUVWXYZabcdef\n\rhijklmnopq",
     {"0123456\t89ABCDEF\x1b"
      "GHIJKLMNOP",
      "QRSTUVWXYZabcdef\n\rhijklmnopq"}},
    {std::string("ABCDEFGHIJKLMNOP\nQRSTUVWXYZ012345\0"
                 "6789abcdefghijkl\r\n"
                 "mnopqrstuvwxyzAB\x1a"
                 "CDEFGHIJKLMNOPQR",
                 85),
     {"ABCDEFGHIJKLMNOP\nQRSTUVWXYZ0123456789abcdefghijkl", "mnopqrstuvwxyzAB"}},
    {std::string("01234567\0"
                 "89abcdef\x80\xff\x9a\xe5\x1a"
                 "x",
                 22),
     {"0123456789abcdef\x80\xff\x9a\xe5"}},
    // Past 64 bytes: a tab (below 27, but ordinary) with a NUL after it in its
    // block of 64, an LF in the next block and the CR in the one after.
    {std::string(70, 'a') + "\t" + std::string(29, 'b') + '\0' + std::string(50, 'c') + "\n" +
         std::string(40, 'd') + "\r\n",
     {std::string(70, 'a') + "\t" + std::string(29, 'b') + std::string(50, 'c') + "\n" +
      std::string(40, 'd')}},
};

class LineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitTest, ReadsTheLinesOfTheTable) {
  // Buffers of one and two bytes put every byte pair across a refill.
  for (std::size_t buffer_size : {1u, 2u, 3u, 512u}) {
    Reader reader(GetParam().bytes, buffer_size);
    EXPECT_EQ(LinesOf(reader.text), GetParam().lines) << "buffer of " << buffer_size;
    EXPECT_EQ(RaisedError([&] { reader.text.ReadLine(); }), error::kInputPastEndOfFile);
    EXPECT_EQ(reader.text.LineSoFar(), "");
    EXPECT_TRUE(reader.text.AtEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LineSplitTest, ::testing::ValuesIn(kSplits), [](const auto& info) {
  return std::to_string(info.index) + "_" + testing::CaseName(info.param.bytes, 28);
});

TEST(TextReaderTest, ReadsALineWithoutAReadUntilTheBufferIsUsedUp) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "0123456789\r\n";  // 480 bytes
  Reader reader(bytes, 512, 64 * 1024);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(reader.text.ReadLine(), "0123456789") << "line " << i;
  EXPECT_EQ(reader.reads, 1);
  EXPECT_TRUE(reader.text.AtEnd());
}

TEST(TextReaderTest, ReadsLinesOfEveryLengthWhereverTheBufferEnds) {
  // Lines of 0 to 300 bytes, each with a tab right before its CR LF and bytes
  // of 128 and up, so that every line end falls at every place of the search's
  // blocks and of the buffer, and some lines run past the buffer.
  std::vector<std::string> lines;
  std::string bytes;
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string line(length, 'a');
    for (std::size_t i = 0; i < length; i += 7) line[i] = static_cast<char>(0x80 + i % 128);
    if (length > 0) line.back() = '\t';
    bytes += line + "\r\n";
    lines.push_back(std::move(line));
  }
  for (std::size_t buffer_size : {64u, 200u, 256u, 4096u}) {
    Reader reader(bytes, buffer_size);
    for (const std::string& line : lines) {
      ASSERT_EQ(reader.text.ReadLine(), line) << "buffer of " << buffer_size;
      ASSERT_EQ(reader.text.LineSoFar(), line) << "buffer of " << buffer_size;
    }
    EXPECT_TRUE(reader.text.AtEnd());
  }
}

TEST(TextReaderTest, ALineReachingTheLimitIsAnIllegalFunctionCall) {
  struct Case {
    std::string bytes;
    int error;
  } cases[] = {
      {std::string(32766, 'x') + "\r\n", 0},
      {std::string(32766, 'x'), 0},
      {std::string(32767, 'x') + "\r\n", error::kIllegalFunctionCall},
      {std::string(32766, 'x') + "\n", error::kIllegalFunctionCall},
      {std::string(40000, 'x'), error::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    Reader reader(c.bytes, 512, 300);
    std::string_view line;
    EXPECT_EQ(RaisedError([&] { line = reader.text.ReadLine(); }), c.error)
        << c.bytes.size() << " bytes";
    if (c.error == 0) {
      EXPECT_EQ(line.size(), 32766u);
    } else {
      // What a check of the file reports on: the part that was read.
      EXPECT_FALSE(reader.text.LineSoFar().empty());
      EXPECT_EQ(c.bytes.substr(0, reader.text.LineSoFar().size()), reader.text.LineSoFar());
    }
  }
}

}  // namespace
}  // namespace setupcnv
