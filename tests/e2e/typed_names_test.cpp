// A name with letters outside ASCII, typed at the prompt, finds the file that
// the user sees in a listing, and setupchk, given the same name on its command
// line, foresees the same run.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/terminal_run.h"
#include "e2e/workspace.h"
#include "support/generated_locale.h"
#include "support/tmux_session.h"
#include "tools/tool_run.h"

namespace setupcnv::testing {
namespace {

// café.txt as a UTF-8 system writes it, and the code page 437 bytes of the same
// characters, which a run without a terminal types byte for byte.
constexpr std::string_view kCafeUtf8 = "caf\xC3\xA9.txt";
constexpr std::string_view kCafeCp437 = "caf\x82.txt";

class TypedNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_.WriteConfig("", "");
    workspace_.WriteStandIn();
    const std::string line = SetupLine({{"Arkle"}}) + "\r\n";
    workspace_.Write(kCafeUtf8, line + line + line);
  }

  std::size_t Records() const { return workspace_.Read("racesetu.fil").size() / kRecordLength; }

  // What setupchk foresees for `argument` in `locale`: the records of its summary.
  std::size_t Foreseen(const std::string& locale, std::string_view argument) const {
    const ToolResult result =
        RunTool(workspace_, "setupchk", ShellQuote(argument),
                {.environment = "LOCPATH=" + ShellQuote(latin1_.path()) + " LC_ALL=" + locale});
    if (result.out.find("converting nothing") != std::string::npos) return 0;
    std::smatch match;
    if (!std::regex_search(result.out, match, std::regex("a run would append (\\d+) record"))) {
      ADD_FAILURE() << "no summary: " << result.out << result.err;
      return 0;
    }
    return std::stoul(match[1]);
  }

  Workspace workspace_;
  // Made for the locale whose character set lacks most of code page 437's.
  GeneratedLocale latin1_{"en_US", "ISO-8859-1"};
};

TEST_F(TypedNamesTest, TypedInATerminalTheNameFindsTheFileTheUserSees) {
  struct Case {
    std::string locale;
    std::string field;  // what the input field shows as it is typed
  };
  // In UTF-8 the terminal's é is code page 437's 0x82, which is looked for as
  // UTF-8; in the C locale its two bytes are two characters, looked for as
  // they are.
  const Case cases[] = {{"C.UTF-8", "[caf\xC3\xA9.txt"},
                        // ├ through the line-drawing set (its t), ⌐ as a plain stand-in
                        {"C", "[caft-.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::filesystem::remove(workspace_.HostPath("racesetu.fil"));
    const std::size_t foreseen = Foreseen(c.locale, kCafeUtf8);
    auto tmux = StartIn(workspace_, "LC_ALL=" + c.locale + " " + SetupcnvCommand());
    WaitForPrompt(*tmux);
    tmux->SendText(kCafeUtf8);
    ASSERT_TRUE(tmux->WaitForText(c.field)) << Dump(*tmux);
    tmux->SendKeys({"Enter"});
    EXPECT_EQ(tmux->WaitForExit(), kStandInExitCode) << Dump(*tmux);
    EXPECT_EQ(Records(), 3u);
    EXPECT_EQ(foreseen, Records());
  }
}

TEST_F(TypedNamesTest, CodePage437BytesAreLookedForInTheLocalesEncoding) {
  struct Case {
    std::string locale;
    std::string_view keys;
    // The same name as a shell passes it to setupchk: what a terminal of the
    // locale sends for those characters.
    std::string_view argument;
    std::size_t records;
    std::string err;  // what standard error holds
  };
  const Case cases[] = {
      {"C.UTF-8", kCafeCp437, kCafeUtf8, 3, ""},
      // The very bytes of the host's name, each a character of its own: caf├⌐.txt.
      {"C.UTF-8", kCafeUtf8, "caf\xE2\x94\x9C\xE2\x8C\x90.txt", 3, ""},
      {"C", kCafeUtf8, kCafeUtf8, 3, ""},
      // The C locale's names are bytes, and so is what is typed there.
      {"C", kCafeCp437, kCafeCp437, 0,
       "setupcnv: \"caf\\x82.txt\": not found in " + workspace_.path() + "; nothing converted\n"},
      // ISO 8859-1 has an é, but no shade (0xB0) to write the name with.
      {latin1_.name(), "\xB0.txt", "\xB0.txt", 0,
       "setupcnv: \"\\xB0.txt\": not found in " + workspace_.path() +
           " (code page 437 character 0xB0 (U+2591) has no form in the locale's ISO-8859-1: the "
           "name was looked for byte for byte); nothing converted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " typing " + (c.keys == kCafeUtf8 ? "UTF-8" : "code page 437"));
    // Without the locales package's sources no ISO 8859-1 locale can be made here.
    if (c.locale.empty()) continue;
    std::filesystem::remove(workspace_.HostPath("racesetu.fil"));
    const std::size_t foreseen = Foreseen(c.locale, c.argument);
    HeadlessOptions options = Keys(std::string(c.keys) + "\n");
    const std::string locale = c.locale;
    const std::string locale_path = latin1_.path();
    options.in_child = [locale, locale_path] {
      setenv("LOCPATH", locale_path.c_str(), 1);
      setenv("LC_ALL", locale.c_str(), 1);
    };
    const HeadlessOutcome outcome = RunHeadless(workspace_, options);
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(foreseen, c.records);
  }
}

}  // namespace
}  // namespace setupcnv::testing
