/*
 * Drives a Console over a ScriptedDevice and checks the cells, the cursor, the colours and the
 * device's counters after each call. The fixture supplies a fresh pair per test, a reader for runs
 * of cells, a way into the pending-wrap state and a screen of marked rows that makes scrolling
 * visible. Most rules are tables of cases: a test places the cursor, performs one write and
 * compares the end position. Rows 1 to 24 scroll as one text area while row 25 stands apart, and a
 * text that does not fit in the rest of its row starts on the next one.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "errors/run_error.h"
#include "support/raised_error.h"
#include "support/scripted_device.h"

namespace setupcnv {
namespace {

using testing::RaisedError;
using testing::ScriptedDevice;

class ConsoleTest : public ::testing::Test {
 protected:
  // The codes of `length` cells from (row, column) on.
  std::string Text(int row, int column, int length) const {
    // The column grows without wrapping to the next row, so column + length - 1 must stay within
    // 80.
    std::string text;
    for (int i = 0; i < length; ++i)
      text += static_cast<char>(console_.CellAt(row, column + i).code);
    return text;
  }

  // Puts the cursor at (row, column); column 81 is the pending-wrap state.
  void Place(int row, int column) {
    // MoveCursor refuses column 81, so the pending wrap is reached by writing one character in
    // column 80. That leaves a "#" in the cell, which a test comparing cells must allow for.
    console_.MoveCursor(row, column > kColumns ? kColumns : column);
    if (column > kColumns) console_.WriteText("#");
  }

  // Rows 1-25 hold "a".."y" across their width, in attribute 7.
  void MarkRows() {
    // Each text is exactly 80 long and starts in column 1, so it fits its row and nothing scrolls,
    // not even after row 25. Afterwards the cursor is left in the pending wrap of row 25, so tests
    // place it again before they act.
    for (int row = 1; row <= kRows; ++row) {
      console_.MoveCursor(row, 1);
      console_.WriteText(std::string(kColumns, static_cast<char>('a' + row - 1)));
    }
  }

  // Declared before console_, which is constructed with it and is therefore destroyed first.
  // GoogleTest builds a new fixture for each test, so no screen state or bell count carries over.
  ScriptedDevice device_;
  Console console_{device_};
};

TEST_F(ConsoleTest, StartsBlankGreyOnBlackWithHiddenCursorAtTopLeft) {
  EXPECT_EQ(console_.cursor_row(), 1);
  EXPECT_EQ(console_.cursor_column(), 1);
  EXPECT_EQ(console_.foreground(), 7);
  EXPECT_EQ(console_.background(), 0);
  EXPECT_FALSE(console_.cursor_visible());
  // Code 32 with attribute 7 is a space in foreground 7 on background 0.
  for (const Cell& cell : console_.cells()) EXPECT_EQ(cell, (Cell{32, 7}));
}

struct WriteCase {
  const char* name;
  // Column 81 stands for the pending wrap, both here and in end_column.
  int row, column;  // where the cursor stands before
  int length;       // a text of that many "x"
  bool line;        // WriteLine rather than WriteText
  // Where the first "x" must land; 0, 0 when the text is empty and no cell is checked.
  int first_row, first_column;
  int end_row, end_column;
};

class WriteRules : public ConsoleTest, public ::testing::WithParamInterface<WriteCase> {};

// The fit rule: a text that would pass column 80 first ends the line, unless it already starts in
// column 1. The first cell shows whether that line end ran, and the end position shows how the
// rest wrapped.
TEST_P(WriteRules, FollowTheFitRule) {
  const WriteCase& c = GetParam();
  Place(c.row, c.column);
  const std::string text(c.length, 'x');
  c.line ? console_.WriteLine(text) : console_.WriteText(text);
  // An empty text has no first cell, and its case holds row 0, which is not on the screen.
  if (c.length > 0) {
    EXPECT_EQ(console_.CellAt(c.first_row, c.first_column).code, 'x');
  }
  EXPECT_EQ(console_.cursor_row(), c.end_row);
  EXPECT_EQ(console_.cursor_column(), c.end_column);
}

// From column 34, 47 characters end in 34 + 47 - 1 = 80 and stay, leaving the cursor in column 81;
// 48 would end in 81, so all of them go to row 10 and end before column 49. A text of 100 at
// column 1 fills its row and puts 20 on the next. On row 24 that wrap scrolls, so the first "x" is
// found on row 23. From row 25 the 81st character goes up to row 24, and row 25 keeps its 80.
INSTANTIATE_TEST_SUITE_P(
    Console, WriteRules,
    ::testing::Values(
        WriteCase{"EightySpacesThenLineEndAdvanceOneRow", 1, 1, 80, true, 1, 1, 2, 1},
        WriteCase{"FortySevenAtColumn34EndInColumn80", 9, 34, 47, false, 9, 34, 9, 81},
        WriteCase{"FortyEightAtColumn34StartNextRow", 9, 34, 48, false, 10, 1, 10, 49},
        WriteCase{"LongTextAtColumn1WrapsWithoutLineEndFirst", 5, 1, 100, false, 5, 1, 6, 21},
        WriteCase{"TextEndingInColumn80ThenLineEndMovesOneRow", 9, 34, 47, true, 9, 34, 10, 1},
        WriteCase{"OneCharInPendingWrapGoesToNextRow", 3, 81, 1, false, 4, 1, 4, 2},
        WriteCase{"EmptyTextInPendingWrapStays", 3, 81, 0, false, 0, 0, 3, 81},
        WriteCase{"EmptyLineAtColumn34EndsTheLine", 3, 34, 0, true, 0, 0, 4, 1},
        WriteCase{"TextPastRow24ScrollsAndStaysOnRow24", 24, 1, 100, false, 23, 1, 24, 21},
        WriteCase{"OnRow25AWrapMovesToRow24", 25, 1, 81, false, 25, 1, 24, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
  int row;  // where the line end runs
};

class LineEndScroll : public ConsoleTest, public ::testing::WithParamInterface<ScrollCase> {};

// A line end on row 24 and one on row 25 must have the same result: rows 1 to 24 move up by one,
// row 25 stays, and the cursor goes to row 24, column 1.
TEST_P(LineEndScroll, ScrollsRows1To24AndBlanksRow24) {
  MarkRows();
  // Colours other than those of the marks show that the new row 24 is filled in the current ones:
  // 12 + 1 * 16 = 28.
  console_.SetColours(12, 1);
  console_.MoveCursor(GetParam().row, 5);
  console_.WriteLine("");
  // Row 1 started as 'a' and now holds the 'b' of row 2, so row r holds 'a' + r.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(Text(row, 1, 80), std::string(80, static_cast<char>('a' + row))) << "row " << row;
  for (int column = 1; column <= kColumns; ++column)
    EXPECT_EQ(console_.CellAt(24, column), (Cell{32, 28}));
  EXPECT_EQ(Text(25, 1, 80), std::string(80, 'y'));
  EXPECT_EQ(console_.CellAt(25, 1).attribute, 7);
  EXPECT_EQ(console_.cursor_row(), 24);
  EXPECT_EQ(console_.cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Console, LineEndScroll, ::testing::Values(ScrollCase{24}, ScrollCase{25}),
                         [](const auto& info) { return "Row" + std::to_string(info.param.row); });

struct ControlCase {
  const char* name;
  int row, column;
  // The character code written, kept unsigned and cast to char for the one-character text.
  std::uint8_t code;
  int end_row, end_column;
  // Zero unless the case says otherwise, so the other codes are also checked to be silent.
  int bells = 0;
};

class ControlCodes : public ConsoleTest, public ::testing::WithParamInterface<ControlCase> {};

// With letters in all rows, a control code that wrote a glyph, erased a cell or scrolled the
// screen would change the comparison.
TEST_P(ControlCodes, MoveTheCursorOnly) {
  const ControlCase& c = GetParam();
  MarkRows();
  Place(c.row, c.column);
  // Taken after Place, since that may itself write the "#" in column 80.
  const auto before = console_.cells();
  console_.WriteText(std::string(1, static_cast<char>(c.code)));
  EXPECT_EQ(console_.cells(), before);
  EXPECT_EQ(console_.cursor_row(), c.end_row);
  EXPECT_EQ(console_.cursor_column(), c.end_column);
  EXPECT_EQ(device_.bells, c.bells);
}

// Left and right cross row ends within rows 1 to 24 and stop at the corners of that area, while on
// row 25 no cursor code leaves the row. In the pending wrap of row 5, a return is first fitted
// like any one-character text, which moves to row 6, and then ends that line, which gives row 7.
INSTANTIATE_TEST_SUITE_P(
    Console, ControlCodes,
    ::testing::Values(ControlCase{"BellRingsInPlace", 5, 10, 7, 5, 10, 1},
                      ControlCase{"LineFeedEndsTheLine", 5, 10, 10, 6, 1},
                      ControlCase{"ReturnEndsTheLine", 5, 10, 13, 6, 1},
                      ControlCase{"ReturnInPendingWrapFitsOnTheNextRowFirst", 5, 81, 13, 7, 1},
                      ControlCase{"HomeGoesToTopLeft", 5, 10, 11, 1, 1},
                      ControlCase{"RightMovesOneColumn", 5, 10, 28, 5, 11},
                      ControlCase{"RightFromColumn80GoesDown", 23, 80, 28, 24, 1},
                      ControlCase{"RightFromColumn80OnRow24Stays", 24, 80, 28, 24, 80},
                      ControlCase{"RightFromColumn80OnRow25Stays", 25, 80, 28, 25, 80},
                      ControlCase{"LeftMovesOneColumn", 5, 10, 29, 5, 9},
                      ControlCase{"LeftFromColumn1GoesUp", 24, 1, 29, 23, 80},
                      ControlCase{"LeftFromColumn1OnRow1Stays", 1, 1, 29, 1, 1},
                      ControlCase{"LeftFromColumn1OnRow25Stays", 25, 1, 29, 25, 1},
                      ControlCase{"UpMovesOneRow", 24, 10, 30, 23, 10},
                      ControlCase{"UpOnRow1Stays", 1, 10, 30, 1, 10},
                      ControlCase{"UpOnRow25Stays", 25, 10, 30, 25, 10},
                      ControlCase{"DownMovesOneRow", 23, 10, 31, 24, 10},
                      ControlCase{"DownOnRow24Stays", 24, 10, 31, 24, 10},
                      ControlCase{"DownOnRow25Stays", 25, 10, 31, 25, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, OtherLowCodesAreGlyphs) {
  // The list form keeps the leading zero code; a string literal would end at it.
  const std::string glyphs = {0, 1, 6, 8, 14, 27, 127};
  console_.WriteText(glyphs);
  EXPECT_EQ(Text(1, 1, 7), glyphs);
  // Seven codes took seven cells, so backspace (8) and escape (27) had no effect on the cursor
  // beyond that.
  EXPECT_EQ(console_.cursor_column(), 8);
}

// Code 12 does the work of ClearScreen inside a text: every row, row 25 included, is blanked in
// the current colours and the cursor goes home.
TEST_F(ConsoleTest, FormFeedClearsTheScreen) {
  MarkRows();
  console_.SetColours(12, 1);
  console_.MoveCursor(5, 10);
  console_.WriteText("\x0c");
  for (const Cell& cell : console_.cells()) EXPECT_EQ(cell, (Cell{32, 28}));
  EXPECT_EQ(console_.cursor_row(), 1);
  EXPECT_EQ(console_.cursor_column(), 1);
}

struct TabCase {
  int column;
  int end_row, end_column;
};

class TabStops : public ConsoleTest, public ::testing::WithParamInterface<TabCase> {};

// The marks and the changed colours tell cells the tab wrote from cells it might have skipped by
// moving the cursor alone.
TEST_P(TabStops, TabWritesAtLeastOneSpaceUpToTheNextStop) {
  MarkRows();
  console_.SetColours(12, 1);
  Place(5, GetParam().column);
  // Read before the tab moves the cursor, because the first space depends on where it stood.
  const int start_row = console_.cursor_row(), start_column = console_.cursor_column();
  console_.WriteText("\t");
  EXPECT_EQ(console_.cursor_row(), GetParam().end_row);
  EXPECT_EQ(console_.cursor_column(), GetParam().end_column);
  // The spaces are ordinary characters in the current colours.
  const int first = start_column > kColumns ? 1 : start_column;
  // From the pending wrap the spaces start in column 1 of the next row, not in the row where the
  // cursor was.
  const int row = start_column > kColumns ? start_row + 1 : start_row;
  // end_column is the cursor after the tab and so one past the last space; with 81 the loop ends
  // at column 80.
  for (int column = first; column < GetParam().end_column; ++column)
    EXPECT_EQ(console_.CellAt(row, column), (Cell{32, 28})) << column;
}

// The stops are columns 1, 9, 17 and so on, with 81 as the last. Column 8 gets one space and
// column 9 gets eight, because a tab on a stop goes on to the next. From column 81 the wrap comes
// first, then eight spaces lead to column 9 of row 6.
INSTANTIATE_TEST_SUITE_P(Console, TabStops,
                         ::testing::Values(TabCase{1, 5, 9}, TabCase{8, 5, 9}, TabCase{9, 5, 17},
                                           TabCase{34, 5, 41}, TabCase{73, 5, 81},
                                           TabCase{80, 5, 81}, TabCase{81, 6, 9}),
                         [](const auto& info) {
                           return "FromColumn" + std::to_string(info.param.column);
                         });

struct IntCase {
  std::int16_t value;
  // The whole output, with the leading space or minus sign and the trailing space.
  const char* text;
};

class WriteIntForms : public ConsoleTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(WriteIntForms, SignDigitsAndOneTrailingSpace) {
  const std::string text = GetParam().text;
  console_.MoveCursor(3, 10);
  console_.WriteInt(GetParam().value);
  // One cell more than the text is read, to show that the cell after it is still blank. For 53
  // that is " 53 " and a space, with the cursor in column 14.
  EXPECT_EQ(Text(3, 10, static_cast<int>(text.size()) + 1), text + " ");
  EXPECT_EQ(console_.cursor_column(), 10 + static_cast<int>(text.size()));
}

// The sign position and the trailing space count towards the length. " 53 " is 4 long: from column
// 77 it ends in column 80 and stays, from column 78 it would need column 81 and moves to row 4
// whole.
TEST_P(WriteIntForms, ObeysTheFitRule) {
  const int length = static_cast<int>(std::string(GetParam().text).size());
  console_.MoveCursor(3, 81 - length);
  console_.WriteInt(GetParam().value);
  EXPECT_EQ(console_.cursor_row(), 3);
  EXPECT_EQ(console_.cursor_column(), 81);
  console_.MoveCursor(3, 82 - length);
  console_.WriteInt(GetParam().value);
  EXPECT_EQ(console_.cursor_row(), 4);
  EXPECT_EQ(Text(4, 1, length), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Console, WriteIntForms,
                         ::testing::Values(IntCase{0, " 0 "}, IntCase{53, " 53 "},
                                           IntCase{-7, "-7 "}, IntCase{-32768, "-32768 "},
                                           IntCase{32767, " 32767 "}),
                         [](const auto& info) {
                           // Test names may not hold a minus sign, so it is spelled out. As an
                           // int, -32768 can be negated to 32768.
                           const int v = info.param.value;
                           return (v < 0 ? "Minus" : "") + std::to_string(v < 0 ? -v : v);
                         });

struct ColourCase {
  Console::Arg foreground, background;
  // The low four bits are the foreground, the next three the background, and the top bit is set
  // for foregrounds from 16 on. For 31 and 15 that gives 15 + 7 * 16 + 128 = 255.
  std::uint8_t attribute;
};

class Colours : public ConsoleTest, public ::testing::WithParamInterface<ColourCase> {};

// Setting colours repaints nothing: the "a" written before keeps attribute 7. An omitted argument
// keeps its half, so background 9 alone gives 7 + 1 * 16 = 0x17.
TEST_P(Colours, LaterWritesCarryTheAttributeEarlierCellsKeepTheirs) {
  console_.WriteText("a");
  console_.SetColours(GetParam().foreground, GetParam().background);
  console_.WriteText("b");
  EXPECT_EQ(console_.CellAt(1, 1), (Cell{'a', 7}));
  EXPECT_EQ(console_.CellAt(1, 2), (Cell{'b', GetParam().attribute}));
}

INSTANTIATE_TEST_SUITE_P(
    Console, Colours,
    ::testing::Values(ColourCase{12, 1, 28},                   // light red on blue
                      ColourCase{std::nullopt, 9, 0x17},       // background 9 is blue
                      ColourCase{30, std::nullopt, 14 + 128},  // yellow blinking
                      ColourCase{31, 15, 255}, ColourCase{0, 0, 0}),
    [](const auto& info) {
      auto part = [](const Console::Arg& colour) {
        return colour ? std::to_string(*colour) : std::string("Kept");
      };
      return "Fg" + part(info.param.foreground) + "Bg" + part(info.param.background);
    });

TEST_F(ConsoleTest, ClearScreenFillsEveryCellInTheCurrentColours) {
  MarkRows();
  // Turns the cursor on, so the last check can show that clearing leaves the visibility alone.
  console_.MoveCursor(7, 9, 1);
  console_.SetColours(12, 1);
  console_.ClearScreen();
  for (const Cell& cell : console_.cells()) EXPECT_EQ(cell, (Cell{32, 28}));
  EXPECT_EQ(console_.cursor_row(), 1);
  EXPECT_EQ(console_.cursor_column(), 1);
  EXPECT_TRUE(console_.cursor_visible());
}

struct Refusal {
  const char* name;
  // Receives the fixture's console, since the table is built before any console exists.
  std::function<void(Console&)> call;
  int error = error::kIllegalFunctionCall;
};

class Refusals : public ConsoleTest, public ::testing::WithParamInterface<Refusal> {};

// A refused call must check all its arguments before it stores one. The state set first differs
// from the starting state in each value, so a partial change would show: SetColours(2, 16) must
// not leave foreground 2 behind.
TEST_P(Refusals, RaiseTheErrorAndChangeNothing) {
  console_.SetColours(14, 4);
  console_.MoveCursor(7, 9, 1);
  console_.WriteText("abc");
  const auto cells = console_.cells();
  EXPECT_EQ(RaisedError([&] { GetParam().call(console_); }), GetParam().error);
  EXPECT_EQ(console_.cells(), cells);
  EXPECT_EQ(console_.cursor_row(), 7);
  // Column 9 plus the three characters of "abc".
  EXPECT_EQ(console_.cursor_column(), 12);
  EXPECT_EQ(console_.foreground(), 14);
  EXPECT_EQ(console_.background(), 4);
  EXPECT_TRUE(console_.cursor_visible());
}

// The cases lie just outside the accepted ranges: foreground 0 to 31, background 0 to 15, row 1 to
// 25, column 1 to 80, visibility 0 or 1, a repeat count from 0 and a character code from 0 to 255.
INSTANTIATE_TEST_SUITE_P(
    Console, Refusals,
    ::testing::Values(
        Refusal{"ColoursWithNeitherArgument", [](Console& c) { c.SetColours(std::nullopt); }},
        Refusal{"Foreground32", [](Console& c) { c.SetColours(32); }},
        Refusal{"ForegroundMinus1", [](Console& c) { c.SetColours(-1, 2); }},
        Refusal{"Background16", [](Console& c) { c.SetColours(std::nullopt, 16); }},
        Refusal{"GoodForegroundBadBackground", [](Console& c) { c.SetColours(2, 16); }},
        Refusal{"Row0", [](Console& c) { c.MoveCursor(0, 5); }},
        Refusal{"Row26", [](Console& c) { c.MoveCursor(26, 1); }},
        Refusal{"Column81", [](Console& c) { c.MoveCursor(5, 81); }},
        Refusal{"Column0Alone", [](Console& c) { c.MoveCursor(std::nullopt, 0); }},
        Refusal{"Visible2", [](Console& c) { c.MoveCursor(5, 5, 2); }},
        Refusal{"ReadRow26", [](Console& c) { c.ReadCellChar(26, 1); }},
        Refusal{"ReadColumn81", [](Console& c) { c.ReadCellChar(1, 81); }},
        Refusal{"ReadRow0", [](Console& c) { c.ReadCellChar(0, 1); }},
        Refusal{"RepeatMinus1", [](Console& c) { c.RepeatChar(-1, 196); }},
        Refusal{"Char256", [](Console& c) { c.CharText(256); }},
        Refusal{"CharMinus1", [](Console& c) { c.CharText(-1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// An omitted row, column or visibility keeps its present value, and the visibility changes only on
// an explicit 0 or 1.
TEST_F(ConsoleTest, MoveCursorKeepsWhatIsOmitted) {
  console_.MoveCursor(25, 1);
  EXPECT_EQ(console_.cursor_row(), 25);
  console_.MoveCursor(std::nullopt, 40);
  EXPECT_EQ(console_.cursor_row(), 25);
  EXPECT_EQ(console_.cursor_column(), 40);
  console_.MoveCursor(6);
  EXPECT_EQ(console_.cursor_row(), 6);
  EXPECT_EQ(console_.cursor_column(), 40);
  console_.MoveCursor(std::nullopt, std::nullopt, 1);
  EXPECT_TRUE(console_.cursor_visible());
  console_.MoveCursor(3, 3);
  EXPECT_TRUE(console_.cursor_visible());
  console_.MoveCursor(3, 3, 0);
  EXPECT_FALSE(console_.cursor_visible());
}

// Moving to column 80 is not the same as waiting after it: the "z" replaces the "#" there instead
// of wrapping to row 6.
TEST_F(ConsoleTest, MoveCursorEndsAPendingWrap) {
  Place(5, 81);
  console_.MoveCursor(5, 80);
  console_.WriteText("z");
  EXPECT_EQ(console_.CellAt(5, 80).code, 'z');
  EXPECT_EQ(console_.cursor_row(), 5);

  Place(5, 81);
  // With the column omitted, the pending column 81 is kept as 80.
  console_.MoveCursor(6);
  EXPECT_EQ(console_.cursor_column(), 80);
}

// The cell itself keeps code 0; only the reading turns it into 32. Codes above 127 come back
// unsigned, so 0xc4 reads as 196, and reading leaves the cursor where it was.
TEST_F(ConsoleTest, ReadCellCharReadsCodeZeroAsSpace) {
  console_.WriteText(console_.CharText(0) + "A");
  console_.MoveCursor(25, 80);
  console_.WriteText("\xc4");
  console_.MoveCursor(8, 8);
  EXPECT_EQ(console_.CellAt(1, 1).code, 0);
  EXPECT_EQ(console_.ReadCellChar(1, 1), 32);
  EXPECT_EQ(console_.ReadCellChar(1, 2), 'A');
  EXPECT_EQ(console_.ReadCellChar(1, 3), 32);
  EXPECT_EQ(console_.ReadCellChar(25, 80), 196);
  EXPECT_EQ(console_.cursor_row(), 8);
  EXPECT_EQ(console_.cursor_column(), 8);
}

// RepeatChar takes the code modulo 256, so 452 and -60 both give 196, whereas CharText refuses
// codes outside 0 to 255. A count of 0 gives an empty string.
TEST_F(ConsoleTest, RepeatCharAndCharText) {
  EXPECT_EQ(console_.RepeatChar(0, 196), "");
  EXPECT_EQ(console_.RepeatChar(3, 196), "\xc4\xc4\xc4");
  EXPECT_EQ(console_.RepeatChar(2, 196 + 256), "\xc4\xc4");
  EXPECT_EQ(console_.RepeatChar(2, -60), "\xc4\xc4");
  EXPECT_EQ(console_.RepeatChar(32767, 32).size(), 32767u);
  EXPECT_EQ(console_.CharText(0), std::string(1, '\0'));
  EXPECT_EQ(console_.CharText(255), "\xff");
}

// The length tells the results apart: empty for no key, one character for a character key, and a
// zero followed by the scan code for an extended key. So character 0 is still distinct from both
// other results.
TEST_F(ConsoleTest, PollKeyNeverWaitsAndTakesKeysInOrder) {
  EXPECT_EQ(console_.PollKey(), "");
  device_.Push(Key::Char('a'));
  device_.Push(Key::Extended(scan::kRight));
  device_.Push(Key::Char(0));
  EXPECT_EQ(console_.PollKey(), "a");
  EXPECT_EQ(console_.PollKey(), std::string({'\0', 77}));
  EXPECT_EQ(console_.PollKey(), std::string(1, '\0'));
  EXPECT_EQ(console_.PollKey(), "");
}

TEST_F(ConsoleTest, EachOperationReportsOneChange) {
  // Long enough to wrap over several rows, so reporting a change per row or per character would be
  // caught.
  const std::string long_text(200, 'x');
  const std::function<void()> operations[] = {
      [&] { console_.WriteText(long_text); },
      [&] { console_.WriteLine(long_text); },
      [&] { console_.WriteInt(-32768); },
      [&] { console_.ClearScreen(); },
      [&] { console_.MoveCursor(4, 4); },
      [&] { console_.WriteKeepingColours(long_text); },
      [&] {
        console_.WriteLine({long_text, "\a", long_text});
      },
      [&] {
        console_.WriteLineAt({10, 15}, 14, 3, {"LABEL123", " Race# ", "12"});
      },
  };
  for (const auto& operation : operations) {
    // Read anew each time, because the counter and the screen carry over from one operation to the
    // next.
    const int before = device_.screen_changes;
    operation();
    EXPECT_EQ(device_.screen_changes, before + 1);
  }
}

// A line of pieces lands as WriteText of each piece and WriteLine of none
// would: the fit rule applies to each piece on its own.
TEST_F(ConsoleTest, LineOfPiecesWritesEachPieceByTheFitRule) {
  // The starts cover a plain row, a break between pieces, the pending wrap, a scroll and row 25.
  // From column 70, "LABEL123" ends in column 77, and " Race# " would need columns 78 to 84, so it
  // moves to the next row.
  const CellPosition starts[] = {{10, 15}, {10, 70}, {3, 81}, {24, 75}, {25, 60}};
  for (const CellPosition at : starts) {
    SCOPED_TRACE(::testing::Message() << "from " << at.row << "," << at.column);
    ScriptedDevice piecewise_device;
    Console piecewise(piecewise_device);
    // console_ still holds the previous round's output, so both screens are cleared and brought to
    // the same cursor before they are compared.
    for (Console* console : {&console_, &piecewise}) {
      console->ClearScreen();
      console->MoveCursor(at.row, at.column > kColumns ? kColumns : at.column);
      if (at.column > kColumns) console->WriteText("#");
    }
    console_.WriteLine({"LABEL123", " Race# ", "\t7", std::string(30, 'n')});
    for (const std::string piece : {"LABEL123", " Race# ", "\t7"}) piecewise.WriteText(piece);
    // The last piece goes through WriteLine to supply the one line end of the whole line.
    piecewise.WriteLine(std::string(30, 'n'));
    EXPECT_EQ(console_.cells(), piecewise.cells());
    EXPECT_EQ(console_.cursor_row(), piecewise.cursor_row());
    EXPECT_EQ(console_.cursor_column(), piecewise.cursor_column());
  }
}

// The screen is filled with attribute 3 + 1 * 16 = 0x13 and the current colours are then changed,
// so a write in the current colours would show 7 instead.
TEST_F(ConsoleTest, WriteKeepingColoursKeepsTheCellsAttributes) {
  console_.SetColours(3, 1);
  console_.ClearScreen();
  console_.SetColours(7, 0);
  console_.MoveCursor(5, 10);
  // Here return and line feed act separately and together move down one row, where WriteText would
  // end the line twice. The bell sounds without taking a cell.
  console_.WriteKeepingColours("ab\r\ncd\a");
  EXPECT_EQ(console_.CellAt(5, 10), (Cell{'a', 0x13}));
  EXPECT_EQ(console_.CellAt(6, 1), (Cell{'c', 0x13}));
  EXPECT_EQ(Text(6, 1, 3), "cd ");
  EXPECT_EQ(console_.cursor_row(), 6);
  EXPECT_EQ(console_.cursor_column(), 3);
  EXPECT_EQ(device_.bells, 1);
}

// A line feed moves down without returning to column 1. From row 25 it goes to row 24 and scrolls,
// as the line end of WriteText does; the "x" of row 24 climbs to row 23 and then to row 22, while
// row 25 keeps its "y".
TEST_F(ConsoleTest, WriteKeepingColoursLineFeedKeepsTheColumnAndScrollsAtTheBottom) {
  MarkRows();
  console_.MoveCursor(25, 10);
  console_.WriteKeepingColours("\n");
  EXPECT_EQ(console_.cursor_row(), 24);
  EXPECT_EQ(console_.cursor_column(), 10);
  EXPECT_EQ(Text(23, 1, 1), "x");
  EXPECT_EQ(Text(25, 1, 1), "y");
  console_.WriteKeepingColours("\n");
  EXPECT_EQ(console_.cursor_row(), 24);
  EXPECT_EQ(Text(22, 1, 1), "x");
}

TEST_F(ConsoleTest, WriteKeepingColoursWrapsFromThePendingColumn) {
  Place(5, 81);
  console_.WriteKeepingColours("*");
  EXPECT_EQ(console_.CellAt(6, 1).code, '*');
  EXPECT_EQ(console_.cursor_column(), 2);
}

}  // namespace
}  // namespace setupcnv
