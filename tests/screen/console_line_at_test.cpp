// WriteLineAt may hold its line back; whatever comes next must find the
// console exactly as SetColours, MoveCursor and WriteLine would have left it.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/window.h"
#include "support/raised_error.h"
#include "support/scripted_device.h"

namespace setupcnv {
namespace {

using testing::RaisedError;
using testing::ScriptedDevice;

// A line to draw: its place, its two colours and up to three pieces printed one after another.
// Unused pieces are empty.
struct LineWrite {
  CellPosition at;
  std::int16_t fore;
  std::int16_t back;
  std::array<std::string_view, 3> pieces;
};

// The lines before the follow-up, each by one of the two ways.
struct Lines {
  const char* name;
  std::vector<LineWrite> writes;
};

// What comes after them; its result (a read, a typed line) is compared too.
struct FollowUp {
  const char* name;
  std::function<std::string(Console&)> run;
};

// Every row holds its own letter, so that what a line leaves of the cells
// under it shows.
void MarkRows(Console& console) {
  // Row 1 is filled with a, row 10 with j, and so on. The cursor is placed anew for each row, so
  // the fill does not rely on where a full-width write leaves it.
  for (std::int16_t row = 1; row <= kRows; ++row) {
    console.MoveCursor(row, 1);
    console.WriteText(std::string(kColumns, static_cast<char>('a' + row - 1)));
  }
  // Both ways of drawing start from the same colours, so a colour kept by mistake shows against a
  // known state.
  console.SetColours(7, 0);
}

void WriteHeld(Console& console, const LineWrite& line) {
  console.WriteLineAt(line.at, line.fore, line.back,
                      {line.pieces[0], line.pieces[1], line.pieces[2]});
}

// The reference that WriteLineAt is measured against. The order counts when a value is refused: a
// colour error leaves the cursor unmoved and nothing written, and a position error comes after the
// colours have been set.
void WriteEagerly(Console& console, const LineWrite& line) {
  console.SetColours(line.fore, line.back);
  console.MoveCursor(static_cast<std::int16_t>(line.at.row),
                     static_cast<std::int16_t>(line.at.column));
  console.WriteLine({line.pieces[0], line.pieces[1], line.pieces[2]});
}

// All that is compared between the two ways: the error number of each write, the follow-up's
// result, the cells, the cursor, the colours and the count of bells.
struct Outcome {
  std::vector<int> errors;
  std::string result;
  std::array<Cell, kRows * kColumns> cells;
  int row, column, fore, back;
  bool visible;
  int bells;
};

Outcome RunCase(const Lines& lines, const FollowUp& follow_up,
                void (*write)(Console&, const LineWrite&)) {
  ScriptedDevice device;
  // Each run has its own device with the same keys waiting, so InputLine and PollKey have
  // something to read, and no key used by one run is missing from the next.
  device.PushText("ab\r");
  Console console(device);
  MarkRows(console);
  Outcome outcome{};
  // A refused write is recorded and the loop goes on, so the follow-up also runs after an error.
  for (const LineWrite& line : lines.writes)
    outcome.errors.push_back(RaisedError([&] { write(console, line); }));
  // The follow-up has to be the first use of the console after the writes. Reading the cells or
  // the cursor before it could already bring out a held line, and the follow-up would then meet a
  // settled console.
  outcome.result = follow_up.run(console);
  outcome.cells = console.cells();
  outcome.row = console.cursor_row();
  outcome.column = console.cursor_column();
  outcome.fore = console.foreground();
  outcome.back = console.background();
  outcome.visible = console.cursor_visible();
  outcome.bells = device.bells;
  return outcome;
}

// 8 + 7 + 2 = 17 characters from column 15, so the text covers columns 15 to 31 of row 10. The
// follow-ups choose their cells inside that stretch.
const LineWrite kProgress{{10, 15}, 14, 3, {"LABEL123", " Race# ", "12"}};

// Most entries draw kProgress first, so the second write meets a line that may still be held. With
// its 17 characters, a start at column 64 ends exactly in column 80, 65 runs one over, and 70 runs
// well over. The single control codes stand at byte 8 of 8, 10 of 11, 11 of 24 and 17 of 17, so a
// scan working in blocks of eight is tried at a block's end, in a middle block and in a short
// remainder.
const Lines kLines[] = {
    {"One", {kProgress}},
    {"ShorterOverLonger", {kProgress, {{10, 15}, 14, 3, {"AB", " Race# ", "3"}}}},
    {"LongerOverShorter", {{{10, 15}, 14, 3, {"AB", "", ""}}, kProgress}},
    {"SamePlaceOtherColours", {kProgress, {{10, 15}, 12, 1, {"AB", "", ""}}}},
    {"SamePlaceBlinking", {kProgress, {{10, 15}, 30, 3, {"AB", "", ""}}}},
    {"OtherPlace", {kProgress, {{12, 5}, 14, 3, {"xyz", "", ""}}, kProgress}},
    {"WholeRow",
     {{{5, 1},
       2,
       0,
       {std::string_view("0123456789012345678901234567890123456789"),
        "0123456789012345678901234567890123456789", ""}}}},
    {"WiderThanTheRest", {kProgress, {{10, 70}, 14, 3, {"LABEL123", " Race# ", "12"}}}},
    {"EndingTheRow", {kProgress, {{10, 64}, 14, 3, {"LABEL123", " Race# ", "12"}}}},
    {"OneOverTheRow", {kProgress, {{10, 65}, 14, 3, {"LABEL123", " Race# ", "12"}}}},
    {"LastRowWithoutScroll", {{{23, 15}, 14, 3, {"LABEL123", "", ""}}, kProgress}},
    {"RowThatScrolls", {kProgress, {{24, 15}, 14, 3, {"LABEL123", "", ""}}}},
    {"BottomRow", {kProgress, {{25, 15}, 14, 3, {"LABEL123", "", ""}}}},
    {"ControlCodes", {kProgress, {{10, 15}, 14, 3, {"A\tB", "\a", "C"}}}},
    {"FormFeed", {kProgress, {{10, 15}, 14, 3, {"A\fB", "", ""}}}},
    {"ControlCodeEndingAWord", {kProgress, {{10, 15}, 14, 3, {"ABCDEFG\x1f", "", ""}}}},
    {"ControlCodeInTheLastWordOnly", {kProgress, {{10, 15}, 14, 3, {"ABCDEFGHI\x01K", "", ""}}}},
    {"ControlCodeInTheMiddleWord",
     {kProgress, {{10, 15}, 14, 3, {"ABCDEFGHIJ\x0bLMNOPQRSTUVWX", "", ""}}}},
    {"ControlCodeLast", {kProgress, {{10, 15}, 14, 3, {"ABCDEFGHIJKLMNOP\x1c", "", ""}}}},
    {"HighGlyphs",
     {kProgress, {{10, 15}, 14, 3, {"\x80\x9f\xa0\xff\xc4\xb3\xda\xbf", " \xfe", ""}}}},
    {"RefusedColour", {kProgress, {{10, 15}, 32, 3, {"AB", "", ""}}}},
    {"RefusedBackground", {kProgress, {{10, 15}, 14, 16, {"AB", "", ""}}}},
    {"RefusedRow", {kProgress, {{0, 15}, 14, 3, {"AB", "", ""}}}},
    {"RefusedColumn", {kProgress, {{10, 81}, 14, 3, {"AB", "", ""}}}},
};

// With no follow-up, the getters at the end of RunCase are the first to look at the console.
std::string Nothing(Console& /*console*/) { return {}; }

// Calls that return nothing use the comma operator to yield an empty result. Calls that read
// return their value as text, so a stale answer shows even if the cells are right later.
const FollowUp kFollowUps[] = {
    {"Nothing", Nothing},
    {"ClearScreen", [](Console& c) { return c.ClearScreen(), std::string(); }},
    {"ForegroundOnly", [](Console& c) { return c.SetColours(5), std::string(); }},
    {"BackgroundOnly", [](Console& c) { return c.SetColours(std::nullopt, 2), std::string(); }},
    {"MoveCursor", [](Console& c) { return c.MoveCursor(3, 3), std::string(); }},
    {"MoveColumnOnly", [](Console& c) { return c.MoveCursor(std::nullopt, 7), std::string(); }},
    {"ShowCursor",
     [](Console& c) { return c.MoveCursor(std::nullopt, std::nullopt, 1), std::string(); }},
    {"WriteText", [](Console& c) { return c.WriteText("xy"), std::string(); }},
    {"WriteLine", [](Console& c) { return c.WriteLine("xy"), std::string(); }},
    {"WriteInt", [](Console& c) { return c.WriteInt(-5), std::string(); }},
    {"WriteKeepingColours",
     [](Console& c) { return c.WriteKeepingColours("ab\r\n"), std::string(); }},
    {"PutCells",
     [](Console& c) {
       // Columns 20 and 21 lie within kProgress, so the order in which the held line and these
       // cells arrive is visible.
       const Cell cells[] = {{'p', 0x1F}, {'q', 0x1F}};
       c.PutCells({10, 20}, cells);
       return std::string();
     }},
    {"ReadCellChar", [](Console& c) { return std::to_string(c.ReadCellChar(10, 16)); }},
    {"CellAt", [](Console& c) { return std::to_string(c.CellAt(10, 22).attribute); }},
    {"Attribute", [](Console& c) { return std::to_string(c.attribute()); }},
    {"CursorRow", [](Console& c) { return std::to_string(c.cursor_row()); }},
    {"CursorColumn", [](Console& c) { return std::to_string(c.cursor_column()); }},
    {"Foreground", [](Console& c) { return std::to_string(c.foreground()); }},
    {"Background", [](Console& c) { return std::to_string(c.background()); }},
    {"Cells",
     [](Console& c) {
       // The index counts from 0, so 15 means column 16, the second character of kProgress.
       return std::string(1, static_cast<char>(c.cells()[(10 - 1) * kColumns + 15].code));
     }},
    {"InputLine", [](Console& c) { return c.InputLine(); }},
    {"PollKey", [](Console& c) { return c.PollKey(); }},
    {"DrawWindow",
     [](Console& c) {
       // The box spans rows 9 to 12 and columns 10 to 40, which covers the whole of kProgress; a
       // held line drawn after the window would show on top of it.
       WindowVariables window{.fill_fore = 14,
                              .fill_back = 3,
                              .spare = 0,
                              .box = {.top = 9, .left = 10, .bottom = 12, .right = 40},
                              .text_fore = 14,
                              .text_back = 3,
                              .frame_style = 1};
       DrawWindow(c, window);
       return std::string();
     }},
    {"LineAtAgain",
     [](Console& c) {
       return c.WriteLineAt({10, 15}, 14, 3, {"Q"}), std::string();
     }},
};

// Pointers into kLines and kFollowUps, which live as long as the program, so a case stays valid
// while the tests run.
struct Case {
  const Lines* lines;
  const FollowUp* follow_up;
};

// Pairs each set of lines with each follow-up, so a new entry in either table is tested against
// the whole of the other.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Lines& lines : kLines)
    for (const FollowUp& follow_up : kFollowUps) cases.push_back({&lines, &follow_up});
  return cases;
}

class HeldLines : public ::testing::TestWithParam<Case> {};

// Both runs differ solely in the function that writes the lines, so a difference in the outcome
// comes from holding them back.
TEST_P(HeldLines, LeaveWhatEagerDrawingLeaves) {
  const Case& c = GetParam();
  const Outcome held = RunCase(*c.lines, *c.follow_up, WriteHeld);
  const Outcome eager = RunCase(*c.lines, *c.follow_up, WriteEagerly);
  EXPECT_EQ(held.errors, eager.errors);
  EXPECT_EQ(held.result, eager.result);
  EXPECT_EQ(held.cells, eager.cells);
  EXPECT_EQ(held.row, eager.row);
  EXPECT_EQ(held.column, eager.column);
  EXPECT_EQ(held.fore, eager.fore);
  EXPECT_EQ(held.back, eager.back);
  EXPECT_EQ(held.visible, eager.visible);
  EXPECT_EQ(held.bells, eager.bells);
}

// The two names form the test's name, as in OneThenClearScreen. GoogleTest wants such names unique
// and without spaces or punctuation, which binds the name fields of both tables.
INSTANTIATE_TEST_SUITE_P(Console, HeldLines, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  return std::string(info.param.lines->name) + "Then" + info.param.follow_up->name;
});

// A device that draws at every change, as a terminal does when a refresh is
// due: it must see each line whole, and its look must not report a change of
// its own (that would be a refresh inside the refresh).
class DrawingDevice : public ScriptedDevice {
 public:
  void ScreenChanged(const Console& console) override {
    ++screen_changes;
    // If cells() reported a change of its own, this method would be entered again while drawing_
    // is still true, and the check would fail.
    EXPECT_FALSE(drawing_) << "a look at the cells reported a change";
    drawing_ = true;
    drawn.push_back(console.cells());
    drawing_ = false;
  }

  // A full copy of the cells for each reported change, oldest first.
  std::vector<std::array<Cell, kRows * kColumns>> drawn;

 private:
  bool drawing_ = false;
};

TEST(HeldLineTest, ADeviceDrawingEachChangeSeesEachLineWholeOnce) {
  const char* const labels[] = {"LONGLABEL", "AB", "LABEL123"};
  DrawingDevice device;
  Console console(device);
  // The reference console gets a separate device, so its changes are not counted with those under
  // test.
  ScriptedDevice eager_device;
  Console eager(eager_device);
  for (const char* label : labels) {
    console.WriteLineAt({10, 15}, 14, 3, {label, " Race# ", "7"});
    WriteEagerly(eager, {{10, 15}, 14, 3, {label, " Race# ", "7"}});
    // back() on an empty vector is undefined, so the test must stop here if no change was
    // reported.
    ASSERT_FALSE(device.drawn.empty());
    EXPECT_EQ(device.drawn.back(), eager.cells()) << label;
  }
  // One change for each of the three lines: neither the pieces nor the colour and cursor steps may
  // be reported separately.
  EXPECT_EQ(device.screen_changes, 3);
}

}  // namespace
}  // namespace setupcnv
