#include "screen/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace setupcnv {
namespace {

bool HasKey(const TerminalCapabilities& caps, std::string_view bytes, Key key) {
  return std::any_of(caps.keys.begin(), caps.keys.end(), [&](const KeyString& known) {
    return known.bytes == bytes && known.key == key;
  });
}

TEST(TerminalCapabilitiesTest, ReadsTerminfoIncludingExtendedKeys) {
  auto xterm = TerminalCapabilities::FromTerminfo("xterm-256color", -1);
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(TerminalCapabilities::Format(xterm->cup, 8, 33), "\x1b[9;34H");
  EXPECT_GE(xterm->colors, 16);
  EXPECT_EQ(TerminalCapabilities::Format(xterm->setaf, 12), "\x1b[94m");
  EXPECT_EQ(xterm->smkx, "\x1b[?1h\x1b=");
  EXPECT_TRUE(HasKey(*xterm, "\x1bOD", Key::Extended(scan::kLeft)));
  EXPECT_TRUE(HasKey(*xterm, "\x1b[1;5D", Key::Extended(scan::kCtrlLeft)));
  EXPECT_TRUE(HasKey(*xterm, "\x1b[24~", Key::Extended(scan::kF12)));
}

TEST(TerminalCapabilitiesTest, NoUsableEntry) {
  EXPECT_FALSE(TerminalCapabilities::FromTerminfo("no-such-terminal-anywhere", -1).has_value());
  EXPECT_FALSE(TerminalCapabilities::FromTerminfo("dumb", -1).has_value());  // cannot address
}

TEST(TerminalCapabilitiesTest, PaddingIsNotSent) {
  auto vt100 = TerminalCapabilities::FromTerminfo("vt100", -1);
  ASSERT_TRUE(vt100.has_value());
  for (const std::string* capability : {&vt100->cup, &vt100->clear, &vt100->sgr0, &vt100->bold}) {
    EXPECT_EQ(capability->find("$<"), std::string::npos) << *capability;
  }
  EXPECT_EQ(TerminalCapabilities::Format(vt100->cup, 0, 0), "\x1b[1;1H");
}

}  // namespace
}  // namespace setupcnv
