#include "charset/host_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace setupcnv {
namespace {

// é is 0x82 in code page 437, U+00E9 in Unicode; ░ (0xB0) is U+2591.
TEST(HostEncodingTest, CodePage437MeetsUtf8InBothDirections) {
  const HostEncoding utf8("C.UTF-8");
  ASSERT_TRUE(utf8.utf8()) << utf8.codeset();
  struct Case {
    std::string cp437;
    std::string host;
  };
  const Case cases[] = {
      {"SETUP.TXT", "SETUP.TXT"},
      {"caf\x82.txt", "caf\xC3\xA9.txt"},
      {"\xB0\xE1", "\xE2\x96\x91\xC3\x9F"},  // a shade and sharp s
      {"\x9C", "\xC2\xA3"},                  // the pound sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(utf8.FromCp437(c.cp437), c.host);
    EXPECT_EQ(utf8.ToCp437(c.host), c.cp437);
    EXPECT_EQ(utf8.AsTyped(c.host), c.cp437);
  }
}

TEST(HostEncodingTest, HostNamesThatAreNoCodePage437TextReadAsNothing) {
  const HostEncoding utf8("C.UTF-8");
  for (const std::string host : {"caf\x82.txt", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xE2\x82\xAC"})
    EXPECT_EQ(utf8.ToCp437(host), std::nullopt) << host;  // bytes, a cut, a surrogate, the euro
}

TEST(HostEncodingTest, TheCLocaleHasNoFormForCodesFrom0x80Up) {
  const HostEncoding c_locale("C");
  EXPECT_FALSE(c_locale.utf8());
  EXPECT_EQ(c_locale.FromCp437("SETUP.TXT"), "SETUP.TXT");
  std::uint8_t missing = 0;
  EXPECT_EQ(c_locale.FromCp437("ab\x82\xB0", &missing), std::nullopt);
  EXPECT_EQ(missing, 0x82);
  EXPECT_EQ(c_locale.ToCp437("caf\xC3\xA9"), std::nullopt);
  // Typed in a terminal of the C locale, every byte is a key of its own.
  EXPECT_EQ(c_locale.AsTyped("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(HostEncodingTest, AnUninstalledLocaleIsTheCLocale) {
  EXPECT_EQ(HostEncoding("xx_NOWHERE.UTF-8").codeset(), HostEncoding("C").codeset());
}

TEST(HostEncodingTest, TypingLeavesOutWhatTheTerminalsKeysLeaveOut) {
  const HostEncoding utf8("C.UTF-8");
  struct Case {
    std::string host;
    std::string typed;
    std::size_t left_out;
  };
  const Case cases[] = {
      {"caf\xC3\xA9.txt", "caf\x82.txt", 0},
      {"\xE2\x82\xAC.txt", ".txt", 1},  // the euro has no code
      {"a\xC3"
       "b",
       "ab", 1},            // a lead byte with no character after it
      {"a\tb", "a\tb", 0},  // a key of its own, which the editor acts on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::size_t left_out = 99;
    EXPECT_EQ(utf8.AsTyped(c.host, &left_out), c.typed);
    EXPECT_EQ(left_out, c.left_out);
  }
}

}  // namespace
}  // namespace setupcnv
