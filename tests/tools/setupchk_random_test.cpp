// setupchk against the program itself (see differential.h) with setup files
// made at random.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "e2e/workspace.h"
#include "tools/differential.h"

namespace setupcnv::testing {
namespace {

namespace fs = std::filesystem;

// A setup file of random lines: good ones, and ones with every kind of fault
// and oddity a line can have, joined by random line ends.
std::string RandomSetupFile(std::mt19937& random) {
  const std::vector<std::function<std::string()>> kinds = {
      [] { return Line(" 7"); },
      [] { return Line("-%"); },
      [] { return Line("AB"); },
      [] { return Line(" 1").substr(0, 100); },
      [] { return std::string(); },
      [] { return Line("12") + "extra"; },
      [] { return std::string("ab\0cd", 5); },
      [] { return std::string("\x1a"); },
      [] { return std::string(33000, 'y'); },
  };
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  std::string file;
  const int lines = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < lines; ++i) {
    // Mostly good lines, so that runs get past their first lines.
    const bool good = std::uniform_int_distribution<int>(0, 2)(random) != 0;
    const std::size_t kind =
        good ? 0 : std::uniform_int_distribution<std::size_t>(1, kinds.size() - 1)(random);
    file += kinds[kind]();
    if (std::uniform_int_distribution<int>(0, 9)(random) != 0)
      file += ends[std::uniform_int_distribution<std::size_t>(0, ends.size() - 1)(random)];
  }
  return file;
}

TEST(SetupchkOutcomeTest, ForeseesRunsOfRandomSetupFiles) {
  std::mt19937 random(20261221);
  for (int i = 0; i < 40; ++i) {
    const std::string setup = RandomSetupFile(random);
    SCOPED_TRACE("setup file " + std::to_string(i) + ": " + std::to_string(setup.size()) +
                 " bytes");
    Workspace workspace;
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    workspace.Write("SETUP.TXT", setup);
    ExpectSetupchkForesees(workspace, {});
  }
}

}  // namespace
}  // namespace setupcnv::testing
