/*
 * Builds the list of byte strings that stand for PC keys, and holds a table from terminfo
 * capability names to keys. Compact tables pair a final letter or a number with a PcKey, which has
 * one scan code for each modifier state. XtermKeyStrings expands them into full strings, with
 * Modified picking the scan code, and takes the strings that follow no pattern from kOddKeys as
 * they are.
 */
#include "screen/terminal/key_table.h"

#include <array>

namespace setupcnv {
namespace {

// A PC key with the scan codes its shifted, Ctrl and Alt forms have. Shift
// leaves the cursor keys as they are.
struct PcKey {
  // Modified hands these out as extended keys, so a PcKey cannot stand for a character key.
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr PcKey kUpKey{scan::kUp, scan::kUp, scan::kCtrlUp, 152};
constexpr PcKey kDownKey{scan::kDown, scan::kDown, scan::kCtrlDown, 160};
constexpr PcKey kRightKey{scan::kRight, scan::kRight, scan::kCtrlRight, 157};
constexpr PcKey kLeftKey{scan::kLeft, scan::kLeft, scan::kCtrlLeft, 155};
constexpr PcKey kHomeKey{scan::kHome, scan::kHome, scan::kCtrlHome, 151};
constexpr PcKey kEndKey{scan::kEnd, scan::kEnd, scan::kCtrlEnd, 159};
constexpr PcKey kPageUpKey{scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, 153};
constexpr PcKey kPageDownKey{scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, 161};
constexpr PcKey kInsKey{scan::kIns, scan::kIns, scan::kCtrlIns, 162};
constexpr PcKey kDelKey{scan::kDel, scan::kDel, scan::kCtrlDel, 163};
// Two formulas, as the codes of F11 and F12 do not follow on from F10. F1 gives 59, 84, 94, 104
// and F10 gives 68, 93, 103, 113, but F11 gives 133, 135, 137, 139.
constexpr PcKey FunctionKey(int n) {  // F1-F12
  return n <= 10 ? PcKey{static_cast<std::uint8_t>(58 + n), static_cast<std::uint8_t>(83 + n),
                         static_cast<std::uint8_t>(93 + n), static_cast<std::uint8_t>(103 + n)}
                 : PcKey{static_cast<std::uint8_t>(122 + n), static_cast<std::uint8_t>(124 + n),
                         static_cast<std::uint8_t>(126 + n), static_cast<std::uint8_t>(128 + n)};
}

// Keys sent as ESC [ <letter>, ESC O <letter>, and with modifiers ESC [ 1 ; m <letter>.
struct LetterKey {
  char letter;
  PcKey key;
};
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', kUpKey},
    {'B', kDownKey},
    {'C', kRightKey},
    {'D', kLeftKey},
    {'H', kHomeKey},
    {'F', kEndKey},
    {'P', FunctionKey(1)},
    {'Q', FunctionKey(2)},
    {'R', FunctionKey(3)},
    {'S', FunctionKey(4)},
}};

// Keys sent as ESC [ <number> ~, with modifiers ESC [ <number> ; m ~.
struct NumberKey {
  int number;
  PcKey key;
};
// Home and End each appear under two numbers, 1 and 7, 4 and 8, since terminals differ in which
// they send. The function keys skip 16 and 22, so the F-key cannot be computed from the number by
// one offset: 15 is F5 but 17 is F6.
constexpr std::array<NumberKey, 20> kNumberKeys = {{
    {1, kHomeKey},        {2, kInsKey},          {3, kDelKey},          {4, kEndKey},
    {5, kPageUpKey},      {6, kPageDownKey},     {7, kHomeKey},         {8, kEndKey},
    {11, FunctionKey(1)}, {12, FunctionKey(2)},  {13, FunctionKey(3)},  {14, FunctionKey(4)},
    {15, FunctionKey(5)}, {17, FunctionKey(6)},  {18, FunctionKey(7)},  {19, FunctionKey(8)},
    {20, FunctionKey(9)}, {21, FunctionKey(10)}, {23, FunctionKey(11)}, {24, FunctionKey(12)},
}};

// Byte strings that fit no template: the Linux console's F1-F5, rxvt's
// Ctrl+arrows, back tab, and the keypad in application mode (smkx turns it on).
const std::array<KeyString, 27> kOddKeys = {{
    {"\x1b[[A", Key::Extended(scan::kF1)},
    {"\x1b[[B", Key::Extended(scan::kF2)},
    {"\x1b[[C", Key::Extended(scan::kF3)},
    {"\x1b[[D", Key::Extended(scan::kF4)},
    {"\x1b[[E", Key::Extended(scan::kF5)},
    {"\x1bOa", Key::Extended(scan::kCtrlUp)},
    {"\x1bOb", Key::Extended(scan::kCtrlDown)},
    {"\x1bOc", Key::Extended(scan::kCtrlRight)},
    {"\x1bOd", Key::Extended(scan::kCtrlLeft)},
    {"\x1b[Z", Key::Extended(scan::kShiftTab)},
    {"\x1bOM", Key::Char(13)},
    {"\x1bOj", Key::Char('*')},
    {"\x1bOk", Key::Char('+')},
    {"\x1bOl", Key::Char(',')},
    {"\x1bOm", Key::Char('-')},
    {"\x1bOn", Key::Char('.')},
    {"\x1bOo", Key::Char('/')},
    {"\x1bOp", Key::Char('0')},
    {"\x1bOq", Key::Char('1')},
    {"\x1bOr", Key::Char('2')},
    {"\x1bOs", Key::Char('3')},
    {"\x1bOt", Key::Char('4')},
    {"\x1bOu", Key::Char('5')},
    {"\x1bOv", Key::Char('6')},
    {"\x1bOw", Key::Char('7')},
    {"\x1bOx", Key::Char('8')},
    {"\x1bOy", Key::Char('9')},
}};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Ctrl wins, as the
// PC keyboard has no scan codes for the combinations.
Key Modified(const PcKey& key, int modifier) {
  // Taking off the 1 leaves the bits: 6 becomes 5, Ctrl and Shift, and gives the Ctrl code; 4
  // becomes 3, Alt and Shift, and gives the Alt code. A modifier of 1 leaves no bits and gives the
  // plain key.
  int bits = modifier - 1;
  if (bits & 4) return Key::Extended(key.ctrl);
  if (bits & 2) return Key::Extended(key.alt);
  if (bits & 1) return Key::Extended(key.shift);
  return Key::Extended(key.plain);
}

// rxvt marks modifiers with the final byte instead: ~ plain, $ Shift, ^ Ctrl, @ Ctrl+Shift.
struct RxvtFinal {
  char final;
  int modifier;
};
// Held as xterm modifier numbers so that Modified serves both schemes; 6 gives the same scan code
// as 5, because Ctrl wins over Shift. The plain ~ is absent because XtermKeyStrings adds it for
// every number itself.
constexpr std::array<RxvtFinal, 3> kRxvtFinals = {{{'$', 2}, {'^', 5}, {'@', 6}}};

// In names such as kLFT5 the 5 is xterm's modifier number for Ctrl, 1 + 4; in kf5 it is just the
// number of the key.
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", Key::Extended(scan::kUp)},
    {"kcud1", Key::Extended(scan::kDown)},
    {"kcub1", Key::Extended(scan::kLeft)},
    {"kcuf1", Key::Extended(scan::kRight)},
    {"khome", Key::Extended(scan::kHome)},
    {"kend", Key::Extended(scan::kEnd)},
    {"kpp", Key::Extended(scan::kPageUp)},
    {"knp", Key::Extended(scan::kPageDown)},
    {"kich1", Key::Extended(scan::kIns)},
    {"kdch1", Key::Extended(scan::kDel)},
    {"kf1", Key::Extended(scan::kF1)},
    {"kf2", Key::Extended(scan::kF2)},
    {"kf3", Key::Extended(scan::kF3)},
    {"kf4", Key::Extended(scan::kF4)},
    {"kf5", Key::Extended(scan::kF5)},
    {"kf6", Key::Extended(scan::kF6)},
    {"kf7", Key::Extended(scan::kF7)},
    {"kf8", Key::Extended(scan::kF8)},
    {"kf9", Key::Extended(scan::kF9)},
    {"kf10", Key::Extended(scan::kF10)},
    {"kf11", Key::Extended(scan::kF11)},
    {"kf12", Key::Extended(scan::kF12)},
    {"kbs", Key::Char(8)},
    {"kcbt", Key::Extended(scan::kShiftTab)},
    {"kent", Key::Char(13)},
    {"kLFT5", Key::Extended(scan::kCtrlLeft)},
    {"kRIT5", Key::Extended(scan::kCtrlRight)},
    {"kEND5", Key::Extended(scan::kCtrlEnd)},
    {"kHOM5", Key::Extended(scan::kCtrlHome)},
    {"kNXT5", Key::Extended(scan::kCtrlPageDown)},
    {"kPRV5", Key::Extended(scan::kCtrlPageUp)},
    {"kIC5", Key::Extended(scan::kCtrlIns)},
    {"kDC5", Key::Extended(scan::kCtrlDel)},
};

}  // namespace

// The span points at a table that lives as long as the program, so callers may keep it.
std::span<const TerminfoKey> TerminfoKeys() { return kTerminfoKeys; }

std::vector<KeyString> XtermKeyStrings() {
  std::vector<KeyString> keys(kOddKeys.begin(), kOddKeys.end());
  for (const LetterKey& letter : kLetterKeys) {
    // The literal is made a std::string first, because a literal plus a char would move the
    // pointer instead of appending.
    keys.push_back({std::string("\x1b[") + letter.letter, Modified(letter.key, 1)});
    keys.push_back({std::string("\x1bO") + letter.letter, Modified(letter.key, 1)});
    for (int modifier = 2; modifier <= 8; ++modifier) {
      std::string m = std::to_string(modifier);
      // For 'A' and modifier 5 these two are ESC [ 1 ; 5 A and ESC O 5 A, both Ctrl+Up.
      keys.push_back({"\x1b[1;" + m + letter.letter, Modified(letter.key, modifier)});
      keys.push_back({"\x1bO" + m + letter.letter, Modified(letter.key, modifier)});
    }
  }
  for (const NumberKey& number : kNumberKeys) {
    // The start shared by all strings of this number. For 5, Page Up, it grows into ESC [ 5 ; 3 ~
    // for Alt and rxvt's ESC [ 5 ^ for Ctrl.
    std::string n = "\x1b[" + std::to_string(number.number);
    keys.push_back({n + "~", Modified(number.key, 1)});
    for (int modifier = 2; modifier <= 8; ++modifier) {
      keys.push_back({n + ";" + std::to_string(modifier) + "~", Modified(number.key, modifier)});
    }
    for (const RxvtFinal& rxvt : kRxvtFinals) {
      keys.push_back({n + rxvt.final, Modified(number.key, rxvt.modifier)});
    }
  }
  return keys;
}

}  // namespace setupcnv
