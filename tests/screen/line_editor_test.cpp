/*
 * Feeds scripted keys to a LineEditor and checks both the edited line and its echo on the console.
 * Keys turns a readable script into key events. Some tests pass these straight to an editor
 * through Feed and look at it between keys, while others queue them on the device and call
 * Console::InputLine, which returns the line or throws on a break. The echo begins at the cursor,
 * so a test must place the cursor before it makes an editor. The later tests follow the echo
 * across row ends, through scrolling and onto or off row 25.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "support/case_name.h"
#include "support/scripted_device.h"

namespace setupcnv {
namespace {

using testing::ScriptedDevice;

// Keys written as text: plain characters stand for themselves, <Name> for a
// named key, <^X> for Ctrl+letter, <#n> for character code n, <x#n> for the
// extended key with scan code n.
std::vector<Key> Keys(std::string_view script) {
  // Enter and the forms with "^", "#" and "x#" are decoded below and need no entry here.
  static constexpr std::array<std::pair<std::string_view, Key>, 21> kNamed{{
      {"Left", Key::Extended(scan::kLeft)},
      {"Right", Key::Extended(scan::kRight)},
      {"Up", Key::Extended(scan::kUp)},
      {"Down", Key::Extended(scan::kDown)},
      {"Home", Key::Extended(scan::kHome)},
      {"End", Key::Extended(scan::kEnd)},
      {"Ins", Key::Extended(scan::kIns)},
      {"Del", Key::Extended(scan::kDel)},
      {"CtrlLeft", Key::Extended(scan::kCtrlLeft)},
      {"CtrlRight", Key::Extended(scan::kCtrlRight)},
      {"CtrlEnd", Key::Extended(scan::kCtrlEnd)},
      {"CtrlHome", Key::Extended(scan::kCtrlHome)},
      {"CtrlPgDn", Key::Extended(scan::kCtrlPageDown)},
      {"F1", Key::Extended(scan::kF1)},
      {"F10", Key::Extended(scan::kF10)},
      {"F11", Key::Extended(scan::kF11)},
      {"F12", Key::Extended(scan::kF12)},
      {"Break", Key::Extended(scan::kCtrlBreak)},
      {"Esc", Key::Char(27)},
      {"Bs", Key::Char(8)},
      {"Tab", Key::Char(9)},
  }};
  std::vector<Key> keys;
  while (!script.empty()) {
    if (script.front() != '<') {
      // The unsigned cast keeps codes above 127, so "\xe9" becomes key 233.
      keys.push_back(Key::Char(static_cast<std::uint8_t>(script.front())));
      script.remove_prefix(1);
      continue;
    }
    // A "<" always opens a name and needs its ">", so the character itself has to be written
    // <#60>. The search starts at index 2 because a name has at least one character. For "<Bs>x"
    // the end is at 3, the name is the two characters from 1, and four characters are removed.
    const std::size_t close = script.find('>', 2);
    const std::string_view name = script.substr(1, close - 1);
    script.remove_prefix(close + 1);
    if (name == "Enter") {
      keys.push_back(Key::Char(13));
    } else if (name.starts_with("^")) {
      // Ctrl+letter is the distance from '@': 'C' gives 3, and '\\' and ']' give 28 and 29. Ctrl+2
      // does not follow that sum and stands for code 0.
      keys.push_back(Key::Char(static_cast<std::uint8_t>(name[1] == '2' ? 0 : name[1] - '@')));
    } else if (name.starts_with("#")) {
      keys.push_back(Key::Char(static_cast<std::uint8_t>(std::stoi(std::string(name.substr(1))))));
    } else if (name.starts_with("x#")) {
      keys.push_back(
          Key::Extended(static_cast<std::uint8_t>(std::stoi(std::string(name.substr(2))))));
    } else {
      const auto* named = std::find_if(kNamed.begin(), kNamed.end(),
                                       [&](const auto& entry) { return entry.first == name; });
      // A misspelt name stops the test instead of silently dropping a key.
      if (named == kNamed.end()) throw std::invalid_argument("unknown key " + std::string(name));
      keys.push_back(named->second);
    }
  }
  return keys;
}

// The input field of the run: the echo starts at row 9, column 34 in yellow on
// black. Rows 9 and 10 hold dots first, so cells the echo never touched show.
class LineEditorTest : public ::testing::Test {
 protected:
  // Foreground 14 on background 0, the colours the constructor sets.
  static constexpr std::uint8_t kEcho = 14;

  LineEditorTest() {
    // The dots are written in attribute 7, before the echo colours are set, so an untouched cell
    // differs from an echoed one in both code and attribute. Eighty dots fit the row exactly and
    // cause no scroll.
    for (int row : {9, 10}) {
      console_.MoveCursor(row, 1);
      console_.WriteText(std::string(kColumns, '.'));
    }
    console_.SetColours(14, 0);
    console_.MoveCursor(9, 34);
  }

  // Feeds the keys to a fresh editor; every key but the last must let it go on.
  LineEditor::Step Feed(LineEditor& editor, std::string_view script) {
    // The step is checked before each key and so judges the key before it; the last step is
    // returned for the caller to check. The editor keeps its state, so a test may feed one line in
    // several parts.
    LineEditor::Step step = LineEditor::Step::kContinue;
    for (const Key key : Keys(script)) {
      EXPECT_EQ(step, LineEditor::Step::kContinue) << "keys after the end in " << script;
      step = editor.Feed(key);
    }
    return step;
  }

  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i)
      text += static_cast<char>(console_.CellAt(row, column + i).code);
    return text;
  }

  // Column 81 is the pending wrap, as in the console's own cursor.
  void ExpectCursor(int row, int column) const {
    EXPECT_EQ(console_.cursor_row(), row);
    EXPECT_EQ(console_.cursor_column(), column);
  }

  ScriptedDevice device_;
  Console console_{device_};
};

struct EditCase {
  const char* name;
  const char* keys;
  std::string line;
  // Counted from 0; the line's length means the end of the line.
  int position;
  bool insert_mode;
  int bells;
  // Trailing dots prove that the echo touched nothing further, and spaces before them are cells
  // blanked after a deletion.
  const char* screen;  // row 9 from column 34 on
};

class KeyTable : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

// Checks the editor's state and the screen after the same keys, so a line that is right but badly
// echoed also fails. None of these keys ends the line, so the last step is still kContinue.
TEST_P(KeyTable, EditsTheLineAndItsEcho) {
  const EditCase& c = GetParam();
  LineEditor editor(console_);
  EXPECT_EQ(Feed(editor, c.keys), LineEditor::Step::kContinue);
  EXPECT_EQ(editor.line(), c.line);
  EXPECT_EQ(editor.position(), c.position);
  EXPECT_EQ(editor.insert_mode(), c.insert_mode);
  EXPECT_EQ(editor.cursor_shape(),
            c.insert_mode ? CursorShape::kHalfBlock : CursorShape::kUnderline);
  EXPECT_EQ(device_.bells, c.bells);
  const std::string screen = c.screen;
  EXPECT_EQ(Text(9, 34, static_cast<int>(screen.size())), screen);
  // The dots left from the fixture have attribute 7, so the attribute check ends at the first dot.
  for (int i = 0; i < static_cast<int>(screen.size()) && screen[i] != '.'; ++i)
    EXPECT_EQ(console_.CellAt(9, 34 + i).attribute, kEcho) << "column " << 34 + i;
  // Holds because the lines in the table are short enough to stay within row 9.
  ExpectCursor(9, 34 + c.position);
}

// In "foo  bar.baz" the words start at 0, 5 and 9, so word left from the end goes to 9, 5 and 0,
// and word right from 0 goes to 5, 9 and then the end, 12. Tab types spaces up to the next
// multiple of 8: in overwrite mode it replaces the first eight of "abcdefghij" and leaves "ij", in
// insert mode it pushes "ab" to the right. The last case has twelve keys that each ring once and
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, KeyTable,
    ::testing::Values(
        // Typing, overwrite and insert.
        EditCase{"Typing", "abc", "abc", 3, false, 0, "abc...."},
        EditCase{"OverwriteReplaces", "abc<Home>X", "Xbc", 1, false, 0, "Xbc...."},
        EditCase{"InsInserts", "abc<Home><Ins>X", "Xabc", 1, true, 0, "Xabc..."},
        EditCase{"CtrlRInserts", "abc<Home><^R>X", "Xabc", 1, true, 0, "Xabc..."},
        EditCase{"InsTwiceIsOverwrite", "abc<Ins><Ins>", "abc", 3, false, 0, "abc...."},
        EditCase{"OverwriteAtTheEndLengthens", "ab<Left>XY", "aXY", 3, false, 0, "aXY...."},
        EditCase{"TypedControlCodes", "<#1><#4><#15><#16><#17><#19><#22><#26><#127><#255>",
                 "\x01\x04\x0f\x10\x11\x13\x16\x1a\x7f\xff", 10, false, 0,
                 "\x01\x04\x0f\x10\x11\x13\x16\x1a\x7f\xff."},
        // Keys that end insert mode, and keys that leave it on.
        EditCase{"HomeEndsInsert", "abc<Ins><Home>", "abc", 0, false, 0, "abc...."},
        EditCase{"LeftEndsInsert", "abc<Ins><Left>", "abc", 2, false, 0, "abc...."},
        EditCase{"CtrlJEndsInsert", "abc<Ins><^J>", "abc", 3, false, 0, "abc...."},
        EditCase{"EscEndsInsert", "abc<Ins><Esc>", "", 0, false, 0, "   ...."},
        EditCase{"BackspaceKeepsInsert", "abc<Ins><Bs>", "ab", 2, true, 0, "ab ...."},
        EditCase{"DelKeepsInsert", "abc<Home><Ins><Del>", "bc", 0, true, 0, "bc ...."},
        EditCase{"TabKeepsInsert", "ab<Home><Ins><Tab>", "        ab", 8, true, 0, "        ab."},
        EditCase{"FunctionKeysDoNothing", "ab<Ins><F1><F10><F11><F12><^T>", "ab", 2, true, 0,
                 "ab....."},
        EditCase{"BellKeysKeepInsert", "ab<Ins><Up>", "ab", 2, true, 1, "ab....."},
        EditCase{"CtrlRSwitchesBack", "ab<Ins><^R>", "ab", 2, false, 0, "ab....."},
        // Moves.
        EditCase{"LeftStopsAt0", "ab<Left><Left><Left><^]>", "ab", 0, false, 0, "ab....."},
        EditCase{"RightMovesInTheLine", "abc<Home><Right><^\\>", "abc", 2, false, 0, "abc...."},
        EditCase{"RightAtTheEndAddsASpace", "abc<Right>", "abc ", 4, false, 0, "abc ..."},
        EditCase{"HomeAndEnd", "abc<Home><End><^K>", "abc", 0, false, 0, "abc...."},
        EditCase{"CtrlNIsEnd", "abc<Home><^N>", "abc", 3, false, 0, "abc...."},
        EditCase{"WordLeftToTheWordStart", "foo  bar.baz<CtrlLeft>", "foo  bar.baz", 9, false, 0,
                 "foo  bar.baz."},
        EditCase{"WordLeftOverGaps", "foo  bar.baz<CtrlLeft><^B><CtrlLeft>", "foo  bar.baz", 0,
                 false, 0, "foo  bar.baz."},
        EditCase{"WordLeftFromInsideAWord", "foo bar<Left><CtrlLeft>", "foo bar", 4, false, 0,
                 "foo bar."},
        EditCase{"WordLeftAt0", "<CtrlLeft>ab<Home><^B>", "ab", 0, false, 0, "ab."},
        EditCase{"WordRightToTheNextWord", "foo  bar.baz<Home><CtrlRight>", "foo  bar.baz", 5,
                 false, 0, "foo  bar.baz."},
        EditCase{"WordRightToTheEnd", "foo  bar.baz<Home><CtrlRight><^F><CtrlRight><^F>",
                 "foo  bar.baz", 12, false, 0, "foo  bar.baz."},
        EditCase{"WordCharsAreLettersAndDigitsOnly", "ab\xe9_c<Home><CtrlRight>", "ab\xe9_c", 4,
                 false, 0, "ab\xe9_c."},
        // Deletes.
        EditCase{"CtrlEndDeletesToTheEnd", "abcdef<Left><Left><Left><CtrlEnd>", "abc", 3, false, 0,
                 "abc   ."},
        EditCase{"CtrlEDeletesToTheEnd", "abcdef<Home><Right><^E>", "a", 1, false, 0, "a     ."},
        EditCase{"EscErasesTheLine", "hello<Esc>", "", 0, false, 0, "     ..."},
        EditCase{"CtrlUErasesTheLine", "hello<Left><^U>x", "x", 1, false, 0, "x    ..."},
        EditCase{"BackspaceDeletesBeforeP", "abc<Left><Bs>", "ac", 1, false, 0, "ac ...."},
        EditCase{"BackspaceAt0DeletesAtP", "abc<Home><Bs>", "bc", 0, false, 0, "bc ...."},
        EditCase{"BackspaceOnEmptyDoesNothing", "<Bs><^H>", "", 0, false, 0, "...."},
        EditCase{"DelDeletesAtP", "abc<Home><Del>", "bc", 0, false, 0, "bc ...."},
        EditCase{"DelAtTheEndDoesNothing", "abc<Del>", "abc", 3, false, 0, "abc...."},
        // Tab.
        EditCase{"TabFrom0", "<Tab>", "        ", 8, false, 0, "        ."},
        EditCase{"TabToTheNextMultipleOf8", "abc<^I>", "abc     ", 8, false, 0, "abc     ."},
        EditCase{"TabFromAMultipleOf8", "abcdefgh<Tab>", "abcdefgh        ", 16, false, 0,
                 "abcdefgh        ."},
        EditCase{"TabOverwrites", "abcdefghij<Home><Tab>", "        ij", 8, false, 0,
                 "        ij."},
        // Bells and nothing.
        EditCase{"BellKeys",
                 "<Up><Down><CtrlHome><CtrlPgDn><^G><^L><^2><#30><#31><x#99><x#73><x#132>", "", 0,
                 false, 12, "...."}),
    [](const auto& info) { return std::string(info.param.name); });

// Columns 34 to 80 hold 47 characters: 14 leave the cursor in column 48, and 33 more fill the row.
TEST_F(LineEditorTest, EchoRunsPastTheFieldAndWrapsAfterColumn80) {
  LineEditor editor(console_);
  Feed(editor, std::string(14, 'a'));
  EXPECT_EQ(Text(9, 34, 15), std::string(14, 'a') + ".");
  ExpectCursor(9, 48);

  Feed(editor, std::string(33, 'b'));
  EXPECT_EQ(Text(9, 80, 1), "b");
  EXPECT_EQ(Text(10, 1, 1), ".");
  ExpectCursor(10, 1);  // the cell of the edit position, though nothing is written there yet

  // The next character goes into the cell where the cursor already stood, so no second line end
  // runs.
  Feed(editor, "c");
  EXPECT_EQ(Text(10, 1, 2), "c.");
  EXPECT_EQ(console_.CellAt(10, 1).attribute, kEcho);
  ExpectCursor(10, 2);
}

// The 50 characters put "xyz" on row 10. Deleting the first one pulls a character back over the
// row end, and the cell freed at the end must be blanked on row 10, not on the row of the cursor.
TEST_F(LineEditorTest, ShorteningAWrappedLineBlanksItsTail) {
  LineEditor editor(console_);
  Feed(editor, std::string(47, 'a') + "xyz");
  EXPECT_EQ(Text(10, 1, 4), "xyz.");
  Feed(editor, "<Home><Del>");
  EXPECT_EQ(Text(10, 1, 4), "yz .");
  // The freed cell is a space in the echo colours; the fixture's dot is not brought back.
  EXPECT_EQ(console_.CellAt(10, 3), (Cell{32, kEcho}));
  ExpectCursor(9, 34);
  // Back to exactly 47 characters: the edit position is the first cell of row 10.
  Feed(editor, "<End><Bs><Bs>");
  EXPECT_EQ(editor.line().size(), 47u);
  EXPECT_EQ(Text(10, 1, 4), "   .");
  ExpectCursor(10, 1);
  // From the first cell of row 10 the cursor goes back to column 80, where the 47th character
  // stands.
  Feed(editor, "<Left>");
  ExpectCursor(9, 80);
}

TEST_F(LineEditorTest, EnterOnAnEmptyLineReturnsEmptyAndMovesToTheNextRow) {
  device_.PushText("\r");
  EXPECT_EQ(console_.InputLine(), "");
  ExpectCursor(10, 1);
}

// Enter does not cut the line at the edit position, and leading and trailing spaces are kept. The
// empty queue shows that the call took its keys up to and including Enter.
TEST_F(LineEditorTest, EnterReturnsTheWholeLineWhereverPStands) {
  for (const Key key : Keys("  a b  <Home><Right><Enter>")) device_.Push(key);
  EXPECT_EQ(console_.InputLine(), "  a b  ");
  ExpectCursor(10, 1);
  EXPECT_EQ(device_.pending(), 0u);
}

// The 47th character already brought the cursor to row 10, and Enter ends the line from there,
// which gives row 11.
TEST_F(LineEditorTest, EnterAfterALineThatFillsRow9EndsTheLineFromRow10) {
  device_.PushText(std::string(47, 'a') + "\r");
  EXPECT_EQ(console_.InputLine(), std::string(47, 'a'));
  ExpectCursor(11, 1);
}

// The limit is 255 characters, and each character refused rings once. "b" and the space that Right
// adds at the end make 2, the inserted "c" makes 1, and Tab at position 0 tries 8 spaces.
TEST_F(LineEditorTest, The256thCharacterIsRefusedWithTheBell) {
  LineEditor editor(console_);
  Feed(editor, std::string(255, 'a'));
  EXPECT_EQ(device_.bells, 0);
  Feed(editor, "b<Right><Home><Ins>c<Tab>");
  EXPECT_EQ(editor.line(), std::string(255, 'a'));
  EXPECT_EQ(device_.bells, 2 + 1 + 8);
  // Overwriting does not lengthen the line.
  Feed(editor, "<Ins>d");
  EXPECT_EQ(editor.line(), "d" + std::string(254, 'a'));
  EXPECT_EQ(device_.bells, 11);
}

TEST_F(LineEditorTest, ALongLineScrollsAtRow24AndEditsFollowIt) {
  for (int row = 1; row <= kRows; ++row) {
    console_.MoveCursor(row, 1);
    // One letter in column 1 of each row is enough to show how far the screen has scrolled.
    console_.WriteText(std::string(1, static_cast<char>('a' + row - 1)));
  }
  console_.MoveCursor(24, 1);
  LineEditor editor(console_);
  Feed(editor, std::string(100, '1'));
  // The 81st character scrolled the area once, so the first 80 now stand on row 23 and the
  // remaining 20 on row 24. The "w" of row 23 moved to row 22.
  EXPECT_EQ(Text(23, 1, 80), std::string(80, '1'));
  EXPECT_EQ(Text(24, 1, 21), std::string(20, '1') + " ");
  EXPECT_EQ(Text(22, 1, 1), "w");
  EXPECT_EQ(Text(25, 1, 1), "y");
  ExpectCursor(24, 21);

  // The editor has to know that its first cell moved up: X goes to row 23, not to row 24 where the
  // echo began. Backspace and Y then replace the 100th character, in column 20, without another
  // scroll.
  Feed(editor, "<Home>X<End><Bs>Y");
  EXPECT_EQ(console_.CellAt(23, 1).code, 'X');
  EXPECT_EQ(Text(24, 19, 3), "1Y ");
  EXPECT_EQ(Text(22, 1, 1), "w");

  EXPECT_EQ(Feed(editor, "<Enter>"), LineEditor::Step::kDone);
  // Enter on row 24 scrolls once more and takes the edited line with it.
  EXPECT_EQ(Text(22, 1, 80), "X" + std::string(79, '1'));
  ExpectCursor(24, 1);
}

// Row 25 does not scroll, so the echo ends up on rows that do not follow each other: the a's stay
// on row 25, the b's go to row 24 and are scrolled to row 23, and "cc" stands on row 24. Moving
// and overwriting must find each character where it now is.
TEST_F(LineEditorTest, ALineStartedOnRow25ContinuesOnRow24) {
  console_.MoveCursor(25, 1);
  LineEditor editor(console_);
  Feed(editor, std::string(80, 'a') + std::string(80, 'b') + "cc");
  EXPECT_EQ(Text(25, 1, 80), std::string(80, 'a'));
  EXPECT_EQ(Text(23, 1, 80), std::string(80, 'b'));
  EXPECT_EQ(Text(24, 1, 3), "cc ");
  Feed(editor, "<Home>A");
  EXPECT_EQ(Text(25, 1, 2), "Aa");
  // Typing A left the edit position at 1, so 79 moves lead to position 80, the first "b".
  for (int i = 1; i < 80; ++i) Feed(editor, "<Right>");
  ExpectCursor(23, 1);
  Feed(editor, "B");
  EXPECT_EQ(Text(23, 1, 2), "Bb");
  EXPECT_EQ(Text(24, 1, 3), "cc ");
}

TEST_F(LineEditorTest, AnEchoStartedInThePendingWrapBeginsOnTheNextRow) {
  console_.MoveCursor(9, 80);
  console_.WriteText("#");
  LineEditor editor(console_);
  // Making the editor does not move the cursor; the wrap waits for the first character.
  ExpectCursor(9, 81);
  Feed(editor, "ab");
  EXPECT_EQ(Text(10, 1, 3), "ab.");
  Feed(editor, "<Esc>");
  // After the line is erased the cursor is at the echo's real start on row 10, not back in the
  // pending wrap of row 9.
  EXPECT_EQ(Text(10, 1, 3), "  .");
  ExpectCursor(10, 1);
}

// A line that ends in column 80 puts the cursor on the first cell of the row
// after it. Reaching that cell is a line end: on rows 24 and 25 it scrolls the
// text area at once, and Enter's line end then runs from the row it reached.
struct FullRowCase {
  const char* name;
  // The row where typing starts, always in column 34.
  int start_row;
  int line_row;    // where the 47 characters stand once typed
  int cursor_row;  // the cursor, on column 1
  // The row where the mark stands after typing: 5 if nothing scrolled, 4 after one scroll.
  int mark_row;    // a mark written on row 5 beforehand
  int line_row_after_enter;
  int cursor_row_after_enter;
  int mark_row_after_enter;
};

class FullRow : public LineEditorTest, public ::testing::WithParamInterface<FullRowCase> {};

// The 47 characters end in column 80, and the mark from row 5 counts the scrolls, which the line
// itself cannot do when it stands on row 25.
TEST_P(FullRow, EnterEndsTheLineFromTheNextRow) {
  const FullRowCase& c = GetParam();
  console_.MoveCursor(5, 1);
  console_.WriteText("MARK");
  console_.MoveCursor(static_cast<std::int16_t>(c.start_row), 34);
  LineEditor editor(console_);
  // A distinct last character shows that column 80 holds the end of the line.
  const std::string line = std::string(46, 'a') + "z";
  Feed(editor, line);
  EXPECT_EQ(Text(c.line_row, 34, 47), line);
  EXPECT_EQ(Text(c.mark_row, 1, 4), "MARK");
  ExpectCursor(c.cursor_row, 1);

  // The row is reached once: shortening and refilling the line does not scroll again.
  Feed(editor, "<Bs>");
  ExpectCursor(c.line_row, 80);
  Feed(editor, "z");
  EXPECT_EQ(Text(c.line_row, 34, 47), line);
  EXPECT_EQ(Text(c.mark_row, 1, 4), "MARK");
  ExpectCursor(c.cursor_row, 1);

  EXPECT_EQ(Feed(editor, "<Enter>"), LineEditor::Step::kDone);
  EXPECT_EQ(Text(c.line_row_after_enter, 34, 47), line);
  EXPECT_EQ(Text(c.mark_row_after_enter, 1, 4), "MARK");
  ExpectCursor(c.cursor_row_after_enter, 1);
}

// From row 23 typing reaches row 24 without a scroll, and Enter then scrolls line and mark to rows
// 22 and 4. From row 24 typing scrolls once and Enter again, so the line goes from 24 to 23 to 22
// and the mark from 5 to 4 to 3. From row 25 the mark moves in the same way, but the line stays on
// row 25.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, FullRow,
    ::testing::Values(FullRowCase{"InputField", 9, 9, 10, 5, 9, 11, 5},
                      FullRowCase{"Row23", 23, 23, 24, 5, 22, 24, 4},
                      FullRowCase{"Row24ScrollsAtOnce", 24, 23, 24, 4, 22, 24, 3},
                      FullRowCase{"Row25GoesUpToRow24", 25, 25, 24, 4, 25, 24, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The device notes the cursor shape at each wait for a key, so a shape shows the mode before that
// key takes effect. The seven keys give an underline for "a", Home and Ins, a half block for "b"
// and Enter, and an underline again for both keys of the second call.
TEST_F(LineEditorTest, CursorShapeFollowsInsertModeWhichStartsOffInEveryCall) {
  for (const Key key : Keys("a<Home><Ins>b<Enter>c<Enter>")) device_.Push(key);
  EXPECT_EQ(console_.InputLine(), "ba");
  EXPECT_EQ(console_.InputLine(), "c");
  using enum CursorShape;
  EXPECT_EQ(device_.wait_shapes,
            (std::vector<CursorShape>{kUnderline, kUnderline, kUnderline, kHalfBlock, kHalfBlock,
                                      kUnderline, kUnderline}));
}

class BreakKeys : public LineEditorTest, public ::testing::WithParamInterface<const char*> {};

// The keys behind the break must not reach a later call, so "cd" and the return are discarded in
// one go. The characters already echoed stay on the screen.
TEST_P(BreakKeys, AbandonTheCallAndEmptyTheQueue) {
  for (const Key key : Keys(std::string("ab") + GetParam() + "cd\r")) device_.Push(key);
  EXPECT_THROW(console_.InputLine(), BreakRequest);
  EXPECT_EQ(device_.discards, 1);
  EXPECT_EQ(device_.pending(), 0u);
  EXPECT_EQ(Text(9, 34, 3), "ab.");
}

// The scripts hold characters that a GoogleTest name may not contain, so CaseName supplies the
// names.
INSTANTIATE_TEST_SUITE_P(LineEditor, BreakKeys, ::testing::Values("<^C>", "<Break>"),
                         [](const auto& info) { return testing::CaseName(info.param); });

}  // namespace
}  // namespace setupcnv
