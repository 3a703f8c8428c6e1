// The README's key table, held to the line editor: every key the rows "typed at the cursor",
// "nothing" and "ring the bell" name is fed to an editor holding "abc", and what it did is
// compared with what the row says. A key name the test does not know fails it, so the table
// cannot grow a key that goes unchecked.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docs/readme_table.h"
#include "screen/console.h"
#include "screen/key.h"
#include "screen/line_editor.h"
#include "support/case_name.h"
#include "support/scripted_device.h"

namespace setupcnv {
namespace {

// The key column of the row of the key table whose action starts with `action`.
std::string KeysOfRow(std::string_view action) {
  for (const readme::Row& row : readme::Table("doc/keys.md", "| Key | Action |"))
    if (row.size() >= 2 && row[1].starts_with(action)) return row[0];
  ADD_FAILURE() << "no key row whose action is " << action;
  return {};
}

// "a, b; c, and d" -> a, b, c, d.
std::vector<std::string> Items(std::string_view keys) {
  std::vector<std::string> items;
  while (!keys.empty()) {
    const std::size_t end = keys.find_first_of(",;");
    std::string_view item = keys.substr(0, end);
    while (item.starts_with(' ')) item.remove_prefix(1);
    if (item.starts_with("and ")) item.remove_prefix(4);
    items.emplace_back(item);
    keys = end == std::string_view::npos ? std::string_view() : keys.substr(end + 1);
  }
  return items;
}

std::vector<Key> ScanRange(int first, int last) {
  std::vector<Key> keys;
  for (int scan_code = first; scan_code <= last; ++scan_code)
    keys.push_back(Key::Extended(static_cast<std::uint8_t>(scan_code)));
  return keys;
}

// F1 to F12.
std::vector<Key> FunctionKeys() {
  std::vector<Key> keys = ScanRange(scan::kF1, scan::kF10);
  keys.push_back(Key::Extended(scan::kF11));
  keys.push_back(Key::Extended(scan::kF12));
  return keys;
}

// The extended keys that the table's other rows give an action of their own: Ctrl+Break, the
// editing keys, and the function keys, which do nothing.
std::set<std::uint8_t> ExtendedWithAction() {
  std::set<std::uint8_t> codes = {scan::kCtrlBreak, scan::kHome,   scan::kLeft, scan::kRight,
                                  scan::kEnd,       scan::kIns,    scan::kDel,  scan::kCtrlLeft,
                                  scan::kCtrlRight, scan::kCtrlEnd};
  for (const Key key : FunctionKeys()) codes.insert(key.code);
  return codes;
}

// The keys a README name stands for; none for a name this test does not know.
std::vector<Key> KeysNamed(const std::string& name) {
  if (name == "characters") {
    std::vector<Key> keys;
    for (int code = 32; code <= 255; ++code)
      keys.push_back(Key::Char(static_cast<std::uint8_t>(code)));
    return keys;
  }
  if (name == "F1 to F12") return FunctionKeys();
  if (name == "Up") return {Key::Extended(scan::kUp)};
  if (name == "Down") return {Key::Extended(scan::kDown)};
  if (name == "PgUp") return {Key::Extended(scan::kPageUp)};
  if (name == "PgDn") return {Key::Extended(scan::kPageDown)};
  if (name == "Ctrl+Home") return {Key::Extended(scan::kCtrlHome)};
  if (name == "Shift+Tab") return {Key::Extended(15)};
  // Shift+F1 to F10 are 84-93, Shift+F11 and F12 135-136; Ctrl and Alt follow on from each.
  if (name == "F-keys with Shift") {
    std::vector<Key> keys = ScanRange(84, 93);
    for (const Key key : ScanRange(135, 136)) keys.push_back(key);
    return keys;
  }
  if (name == "Ctrl or Alt") {
    std::vector<Key> keys = ScanRange(94, 113);
    for (const Key key : ScanRange(137, 140)) keys.push_back(key);
    return keys;
  }
  if (name == "every other extended key") {
    const std::set<std::uint8_t> with_action = ExtendedWithAction();
    std::vector<Key> keys;
    for (int code = 1; code <= 255; ++code)
      if (!with_action.contains(static_cast<std::uint8_t>(code)))
        keys.push_back(Key::Extended(static_cast<std::uint8_t>(code)));
    return keys;
  }
  if (name == "Ctrl+2") return {Key::Char(0)};
  if (name == "Ctrl+6") return {Key::Char(30)};
  if (name == "Ctrl+-") return {Key::Char(31)};
  if (name.size() == 6 && name.starts_with("Ctrl+") && name[5] >= 'A' && name[5] <= 'Z')
    return {Key::Char(static_cast<std::uint8_t>(name[5] - '@'))};
  return {};
}

std::string Describe(Key key) {
  return (key.extended ? "extended key " : "character ") + std::to_string(key.code);
}

enum class Effect { kTyped, kNothing, kBell };

struct RowCase {
  const char* action;  // how the row's action starts
  Effect effect;
};

class KeyRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(KeyRow, EveryKeyItNamesDoesWhatItSays) {
  const RowCase& row = GetParam();
  const std::vector<std::string> names = Items(KeysOfRow(row.action));
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::vector<Key> keys = KeysNamed(name);
    EXPECT_FALSE(keys.empty()) << "the README names a key this test does not know: " << name;
    for (const Key key : keys) {
      SCOPED_TRACE(name + ": " + Describe(key));
      testing::ScriptedDevice device;
      Console console(device);
      LineEditor editor(console);
      for (const Key typed : {Key::Char('a'), Key::Char('b'), Key::Char('c'),
                              Key::Extended(scan::kHome), Key::Extended(scan::kRight)})
        editor.Feed(typed);
      ASSERT_EQ(editor.Feed(key), LineEditor::Step::kContinue);
      std::string line = "abc";
      int position = 1;
      if (row.effect == Effect::kTyped) {
        line[1] = static_cast<char>(key.code);
        position = 2;
      }
      EXPECT_EQ(editor.line(), line);
      EXPECT_EQ(editor.position(), position);
      EXPECT_FALSE(editor.insert_mode());
      EXPECT_EQ(device.bells, row.effect == Effect::kBell ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ReadmeTest, KeyRow,
                         ::testing::Values(RowCase{"typed at the cursor", Effect::kTyped},
                                           RowCase{"nothing", Effect::kNothing},
                                           RowCase{"ring the bell", Effect::kBell}),
                         [](const auto& info) { return testing::CaseName(info.param.action); });

}  // namespace
}  // namespace setupcnv
