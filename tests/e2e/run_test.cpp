// The whole program in a real terminal: from the first screen to the hand-off.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/tmux_session.h"

namespace setupcnv::testing {
namespace {

// A record as the suite's other programs read it, spelt out field by field.
std::string ExpectedRecord(const SetupLineFields& line, char config_code, std::int16_t stamp) {
  auto text = [](std::string_view s, std::size_t width) {
    std::string field(width, ' ');
    s = s.substr(0, width);
    std::copy(s.begin(), s.end(), field.begin());
    return field;
  };
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  auto int16 = [](int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  };
  std::string record = text(line.race_label, 10) + text(line.line_code1, 2) +
                       text(line.line_code2, 2) + std::string{config_code, ' '};
  for (std::size_t k = 0; k < 9; ++k)
    record += text(upper(text(k < line.names.size() ? line.names[k] : "", 17)), 20);
  record += std::string(9, ' ') + std::string(30, '\0');
  record += int16(std::stoi(line.race_number)) + int16(0) + int16(stamp) + std::string(12, '\0');
  return record;
}

const SetupLineFields kAscot{{"Silver Arrow", "Morning Glory", "Dancing Brave", "Red Rum",
                              "Shergar", "Desert Orchid", "Night Nurse", "Arkle", "Golden Miller"},
                             "F",
                             "07",
                             "0",
                             "ASCOT   ",
                             " 1"};
const SetupLineFields kEpsom{
    {"blue bayou", "kentucky gold", "prairie wind", "last chance", "sea biscuit", "war admiral",
     "man o'war", "seattle slew", "secretariat"},
    "M",
    "12",
    "1",
    "EPSOM   ",
    " 2"};
const SetupLineFields kYork{
    {"Quick Silver", "Storm Cat", "Northern Dancer"}, "F", "05", "0", "YORK-E  ", "12"};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
  }

  std::unique_ptr<TmuxSession> Start(TmuxOptions options = {}) {
    options.working_directory = workspace_.path();
    return std::make_unique<TmuxSession>(ShellQuote(BinaryPath("setupcnv")), options);
  }

  // Types `name` (nothing: the default) at the prompt and waits for the end;
  // the exit status proves the hand-off.
  std::unique_ptr<TmuxSession> ConvertAndHandOff(std::string_view name = "") {
    auto tmux = Start();
    WaitForPrompt(*tmux);
    if (!name.empty()) tmux->SendText(name);
    tmux->SendKeys({"Enter"});
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    return tmux;
  }

  Workspace workspace_;
};

TEST_F(RunTest, FirstScreenShowsTitlePromptFieldAndWindow) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n");
  auto tmux = Start();
  WaitForPrompt(*tmux);
  EXPECT_EQ(tmux->Row(1), "   Furlongworks              SETUP.TXT to RACESETUP Conversion");
  EXPECT_EQ(CellText(*tmux, 8, 12, 55), "Enter name of file to convert ( SETUP.TXT is default ) ");
  EXPECT_EQ(CellText(*tmux, 9, 33, 15), "[             ]");
  EXPECT_EQ(CellText(*tmux, 5, 10, 3), "┌──");
  EXPECT_EQ(CellText(*tmux, 15, 69, 3), "──┘");
  // PC red is terminal colour 1, yellow (14) the bright form of 3, cyan 6, blue 4.
  TmuxCell title = tmux->CellAt(1, 80);
  EXPECT_EQ(title.bg, 1);
  EXPECT_EQ(tmux->CellAt(1, 4).fg, 11);
  EXPECT_EQ(tmux->CellAt(8, 12).fg, 10);  // light green on cyan
  EXPECT_EQ(tmux->CellAt(8, 12).bg, 6);
  EXPECT_EQ(tmux->CellAt(9, 33).fg, 8);  // dark grey on black
  EXPECT_EQ(tmux->CellAt(9, 33).bg, 0);
  EXPECT_EQ(tmux->CellAt(20, 40).bg, 4);  // the blue screen around the window
  // The two-tone frame: black top and left, white right and bottom, on cyan.
  struct FrameCell {
    int row, column;
    const char* glyph;
    int fg;
  };
  for (const FrameCell& f :
       {FrameCell{5, 10, "┌", 0}, FrameCell{5, 71, "┐", 0}, FrameCell{10, 10, "│", 0},
        FrameCell{10, 71, "│", 15}, FrameCell{15, 10, "└", 15}, FrameCell{15, 71, "┘", 15}}) {
    TmuxCell cell = tmux->CellAt(f.row, f.column);
    EXPECT_EQ(cell.glyph, f.glyph) << f.row << "," << f.column;
    EXPECT_EQ(cell.fg, f.fg) << f.row << "," << f.column;
    EXPECT_EQ(cell.bg, 6) << f.row << "," << f.column;
  }
  EXPECT_EQ(tmux->CellAt(12, 40).bg, 6);  // the interior
  // The shadow: column 72 from row 6, row 16 from column 11; its corners stay blue.
  for (auto [row, column] : {std::pair{6, 72}, {15, 72}, {16, 11}, {16, 72}})
    EXPECT_EQ(tmux->CellAt(row, column).bg, 0) << row << "," << column;
  for (auto [row, column] : {std::pair{5, 72}, {16, 10}, {17, 40}})
    EXPECT_EQ(tmux->CellAt(row, column).bg, 4) << row << "," << column;
  TmuxCursor cursor = tmux->Cursor();
  EXPECT_EQ(cursor.row, 9);
  EXPECT_EQ(cursor.column, 34);
  EXPECT_TRUE(cursor.visible);
}

TEST_F(RunTest, EnterConvertsSetupTxtAndHandsOff) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n" + SetupLine(kEpsom) + "\r\n");
  auto tmux = ConvertAndHandOff();
  EXPECT_EQ(workspace_.Read("racesetu.fil"),
            ExpectedRecord(kAscot, 'A', 1996) + ExpectedRecord(kEpsom, 'B', 1996));
  EXPECT_EQ(workspace_.Read("raceline.fil"), "");
  EXPECT_EQ(workspace_.Read("names.idx"), "");
  // The screen was cleared to yellow on cyan just before the hand-off.
  EXPECT_EQ(tmux->CellAt(10, 15).bg, 6);
  EXPECT_EQ(tmux->CellAt(25, 80).bg, 6);
  EXPECT_EQ(tmux->Row(9), "");
}

TEST_F(RunTest, TracedExampleAppendsRecordsThreeToFive) {
  // RootDir names the workspace itself and SubDir 95, as a configured suite would.
  ASSERT_LE(workspace_.DosPath().size() + 1, 20u);
  workspace_.WriteConfig(workspace_.DosPath() + "\\", "95", 'K', 'Q', -2);
  ASSERT_EQ(mkdir(workspace_.HostPath("95").c_str(), 0755), 0);
  std::string existing(2 * kRecordLength, '\x5A');
  workspace_.Write("95/racesetu.fil", existing);
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n" + SetupLine(kEpsom) + "\r\n" +
                                    SetupLine(kYork) + "\r\n");
  ConvertAndHandOff();
  std::string file = workspace_.Read("95/racesetu.fil");
  ASSERT_EQ(file.size(), 1265u);
  EXPECT_EQ(file.substr(0, 506), existing);
  EXPECT_EQ(file.substr(2 * kRecordLength, kRecordLength), ExpectedRecord(kAscot, 'K', -2));
  EXPECT_EQ(file.substr(3 * kRecordLength, kRecordLength), ExpectedRecord(kEpsom, 'Q', -2));
  EXPECT_EQ(file.substr(4 * kRecordLength, kRecordLength), ExpectedRecord(kYork, 'K', -2));
}

TEST_F(RunTest, IncompleteLastRecordIsWrittenOver) {
  workspace_.Write("racesetu.fil", std::string(600, '\x01'));
  workspace_.Write("SETUP.TXT", SetupLine(kYork) + "\r\n");
  ConvertAndHandOff();
  std::string file = workspace_.Read("racesetu.fil");
  ASSERT_EQ(file.size(), 759u);
  EXPECT_EQ(file.substr(506), ExpectedRecord(kYork, 'A', 1996));
}

TEST_F(RunTest, LastLineWithoutLineEndIsConverted) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n" + SetupLine(kEpsom));
  ConvertAndHandOff();
  EXPECT_EQ(workspace_.Read("racesetu.fil"),
            ExpectedRecord(kAscot, 'A', 1996) + ExpectedRecord(kEpsom, 'B', 1996));
}

TEST_F(RunTest, TypedNameKeepsItsLeadingSpaces) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n");
  workspace_.Write("  mine.txt", SetupLine(kYork) + "\r\n");
  ConvertAndHandOff("  mine.txt");
  EXPECT_EQ(workspace_.Read("racesetu.fil"), ExpectedRecord(kYork, 'A', 1996));
}

TEST_F(RunTest, HandOffPassesArgumentsAndEnvironmentUnchanged) {
  workspace_.Write("SETUP.TXT", SetupLine(kAscot) + "\r\n");
  TmuxOptions options;
  options.environment = {{"SETUPCNV_PROBE", "a b=c"}};
  options.working_directory = workspace_.path();
  TmuxSession tmux(ShellQuote(BinaryPath("setupcnv")) + " first 'sec ond' ''", options);
  WaitForPrompt(tmux);
  tmux.SendKeys({"Enter"});
  ASSERT_EQ(tmux.WaitForExit(), kStandInExitCode) << Dump(tmux);
  EXPECT_EQ(workspace_.Read("handoff-args.txt"), "first\nsec ond\n\n");
  EXPECT_NE(workspace_.Read("handoff-env.txt").find("SETUPCNV_PROBE=a b=c\n"), std::string::npos);
}

// The progress line is watched while the program waits for more of its input:
// the setup file is a pipe that the test feeds line by line.
class ProgressTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    ASSERT_EQ(mkfifo(workspace_.HostPath("SETUP.TXT").c_str(), 0644), 0);
    // Opened for reading and writing, so neither side blocks on the open.
    feed_ = open(workspace_.HostPath("SETUP.TXT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(feed_, 0);
  }
  void TearDown() override {
    if (feed_ >= 0) close(feed_);
  }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(write(feed_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int feed_ = -1;
};

TEST_F(ProgressTest, ShorterProgressLeavesTheLongerOnesTail) {
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendKeys({"Enter"});
  Feed(SetupLine(kAscot) + "\r\n");
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  EXPECT_EQ(CellText(*tmux, 9, 34, 9), "SETUP.TXT");
  EXPECT_EQ(tmux->CellAt(10, 15).fg, 11);  // yellow on cyan
  EXPECT_EQ(tmux->CellAt(10, 15).bg, 6);
  // A line that ends inside the race label: 4 label characters, no race number.
  Feed(SetupLine(kEpsom).substr(0, 224) + "\r\n");
  ASSERT_TRUE(tmux->WaitForText("EPSO Race# ce#  1")) << Dump(*tmux);
  close(feed_);
  feed_ = -1;
  ASSERT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
  SetupLineFields short_epsom = kEpsom;
  short_epsom.race_label = "EPSO";
  short_epsom.race_number = "0";
  std::string expected = ExpectedRecord(short_epsom, 'B', 1996);
  EXPECT_EQ(workspace_.Read("racesetu.fil"), ExpectedRecord(kAscot, 'A', 1996) + expected);
}

TEST_F(ProgressTest, NameOfFortyEightCharactersIsShownAgainFromRowTen) {
  std::string name;
  for (int i = 0; i < 19; ++i) name += "./";
  name += "SETUP.TXT ";  // the space is a fourth extension character, dropped
  ASSERT_EQ(name.size(), 48u);
  auto tmux = Start();
  WaitForPrompt(*tmux);
  tmux->SendText(name);
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    TmuxCursor cursor = tmux->Cursor();
    return cursor.row == 10 && cursor.column == 2;
  })) << Dump(*tmux);
  tmux->SendKeys({"Enter"});
  Feed(SetupLine(kAscot) + "\r\n");
  ASSERT_TRUE(tmux->WaitForText("ASCOT    Race#  1")) << Dump(*tmux);
  // Typed: 47 characters fill row 9 from column 34, the 48th wraps to row 10.
  EXPECT_EQ(CellText(*tmux, 9, 34, 47), name.substr(0, 47));
  // Shown again after the open: too long for the rest of row 9, so from row 10, column 1;
  // the progress line then overwrites it from column 15.
  EXPECT_EQ(CellText(*tmux, 10, 1, 14), name.substr(0, 14));
  close(feed_);
  feed_ = -1;
  EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
}

}  // namespace
}  // namespace setupcnv::testing
