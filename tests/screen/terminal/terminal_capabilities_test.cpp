/*
 * Capabilities read from the system's terminfo entries are checked against known strings and
 * against the built-in Ansi set. FromTerminfo gives an empty result for an entry that cannot be
 * used, so the tests assert on it before they look inside. Templates with parameters are compared
 * after Format has filled them in, the other strings as they are. The entries named here must be
 * installed for the tests to pass.
 */
#include "screen/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace setupcnv {
namespace {

// Bytes and key must match in the same entry of the list; the right bytes with another key do not
// count.
bool HasKey(const TerminalCapabilities& caps, std::string_view bytes, Key key) {
  return std::any_of(caps.keys.begin(), caps.keys.end(), [&](const KeyString& known) {
    return known.bytes == bytes && known.key == key;
  });
}

TEST(TerminalCapabilitiesTest, ReadsTerminfoIncludingExtendedKeys) {
  auto xterm = TerminalCapabilities::FromTerminfo("xterm-256color", -1);
  ASSERT_TRUE(xterm.has_value());
  // Rows and columns are passed counting from 0, and the result counts from 1: 8 and 33 become 9
  // and 34.
  EXPECT_EQ(TerminalCapabilities::Format(xterm->cup, 8, 33), "\x1b[9;34H");
  EXPECT_GE(xterm->colors, 16);
  // Colours here are in the terminal's order, not the PC's: 12 is bright 4, blue, and gives 90 + 4
  // = 94.
  EXPECT_EQ(TerminalCapabilities::Format(xterm->setaf, 12), "\x1b[94m");
  EXPECT_EQ(xterm->smkx, "\x1b[?1h\x1b=");
  EXPECT_TRUE(HasKey(*xterm, "\x1bOD", Key::Extended(scan::kLeft)));
  EXPECT_TRUE(HasKey(*xterm, "\x1b[1;5D", Key::Extended(scan::kCtrlLeft)));
  EXPECT_TRUE(HasKey(*xterm, "\x1b[24~", Key::Extended(scan::kF12)));
}

// The built-in set stands in for xterm: where xterm's own entry has a
// capability, the built-in one sends what xterm's does.
TEST(TerminalCapabilitiesTest, BuiltInSetSendsWhatXtermDoes) {
  auto xterm = TerminalCapabilities::FromTerminfo("xterm-256color", -1);
  ASSERT_TRUE(xterm.has_value());
  const TerminalCapabilities ansi = TerminalCapabilities::Ansi();
  struct Case {
    const char* name;
    // A pointer to the member lets one row of the table read the same field from both sets.
    std::string TerminalCapabilities::*member;
    int first;
    int second;
  };
  for (const Case& c : {
           Case{"cup", &TerminalCapabilities::cup, 8, 33},
           Case{"hpa", &TerminalCapabilities::hpa, 40, 0},
           Case{"cuf", &TerminalCapabilities::cuf, 5, 0},
           Case{"cub", &TerminalCapabilities::cub, 5, 0},
           Case{"setaf dark", &TerminalCapabilities::setaf, 3, 0},
           Case{"setaf bright", &TerminalCapabilities::setaf, 12, 0},
           Case{"setab dark", &TerminalCapabilities::setab, 4, 0},
           Case{"setab bright", &TerminalCapabilities::setab, 9, 0},
       }) {
    // The templates may be written differently, so what counts is the text they give for the same
    // numbers. Those with one parameter get 0 as the second.
    EXPECT_EQ(TerminalCapabilities::Format(ansi.*c.member, c.first, c.second),
              TerminalCapabilities::Format((*xterm).*c.member, c.first, c.second))
        << c.name;
  }
  for (auto member :
       {&TerminalCapabilities::cuf1, &TerminalCapabilities::cub1, &TerminalCapabilities::cud1,
        &TerminalCapabilities::cr, &TerminalCapabilities::home, &TerminalCapabilities::clear,
        &TerminalCapabilities::bold, &TerminalCapabilities::blink, &TerminalCapabilities::civis,
        &TerminalCapabilities::smacs, &TerminalCapabilities::rmacs, &TerminalCapabilities::smkx,
        &TerminalCapabilities::rmkx, &TerminalCapabilities::bel}) {
    EXPECT_EQ(ansi.*member, (*xterm).*member);
  }
  // The number of colours is fixed here rather than compared, as xterm's entry may have more.
  EXPECT_EQ(ansi.colors, 16);
  EXPECT_EQ(ansi.am, xterm->am);
  EXPECT_EQ(ansi.xenl, xterm->xenl);
}

TEST(TerminalCapabilitiesTest, NoUsableEntry) {
  EXPECT_FALSE(TerminalCapabilities::FromTerminfo("no-such-terminal-anywhere", -1).has_value());
  EXPECT_FALSE(TerminalCapabilities::FromTerminfo("dumb", -1).has_value());  // cannot address
}

TEST(TerminalCapabilitiesTest, PaddingIsNotSent) {
  auto vt100 = TerminalCapabilities::FromTerminfo("vt100", -1);
  ASSERT_TRUE(vt100.has_value());
  // Terminfo writes delays into its strings in the form $<5>. Sent as they stand, they would show
  // up as text on the screen.
  for (const std::string* capability : {&vt100->cup, &vt100->clear, &vt100->sgr0, &vt100->bold}) {
    EXPECT_EQ(capability->find("$<"), std::string::npos) << *capability;
  }
  // The parameters have to survive the removal of the delays.
  EXPECT_EQ(TerminalCapabilities::Format(vt100->cup, 0, 0), "\x1b[1;1H");
}

}  // namespace
}  // namespace setupcnv
