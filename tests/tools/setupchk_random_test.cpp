// setupchk against the program itself (see differential.h) in workspaces made
// at random: the configuration, the data directory and its files, the typed
// name, the setup file's kind and its lines.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "e2e/workspace.h"
#include "tools/beside.h"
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

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& choices) {
  return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

// A workspace made at random, and what it is made of, for the failure's message.
struct RandomWorkspace {
  Workspace workspace;
  std::string made_of;
  std::string race_setup = "racesetu.fil";  // in the data directory the run uses
  Differential how;
};

// The data directory here (named by the configuration as nothing, or by its
// whole path), below in a folder that is there or not or is a file, or no
// usable configuration at all.
void RandomConfiguration(std::mt19937& random, RandomWorkspace& r) {
  const std::vector<std::string> kinds = {"here",    "here",           "here, by its path",
                                          "below",   "below, missing", "below, a file",
                                          "missing", "cut short"};
  const std::string& kind = Pick(random, kinds);
  r.made_of += "data directory " + kind;
  const Workspace& w = r.workspace;
  if (kind == "here") w.WriteConfig("", "");
  if (kind == "here, by its path") w.WriteConfig(w.DosPath() + "\\", "");
  if (kind.starts_with("below")) {
    w.WriteConfig("DATA\\", "");
    r.race_setup = "DATA/racesetu.fil";
    if (kind == "below") w.MakeDirectory("DATA");
    if (kind == "below, a file") w.Write("DATA", "not a folder");
  }
  if (kind == "cut short") w.Write("fwconfig.sys", ConfigBytes("", "").substr(0, 10));
}

// Each data file absent, empty, holding records with a torn tail, read-only,
// a directory in the way or a link into a missing directory.
void RandomDataFiles(std::mt19937& random, RandomWorkspace& r) {
  const std::string directory = fs::path(r.race_setup).parent_path();
  if (!directory.empty() && !fs::is_directory(r.workspace.HostPath(directory))) return;
  const std::vector<std::string> kinds = {
      "absent", "absent", "empty", "records", "read-only", "a directory", "a link into nowhere"};
  for (const char* name : {"raceline.fil", "names.idx", "racesetu.fil"}) {
    const std::string& kind = Pick(random, kinds);
    r.made_of += std::string(", ") + name + " " + kind;
    const std::string path = (directory.empty() ? "" : directory + "/") + name;
    if (kind == "a directory") r.workspace.MakeDirectory(path);
    if (kind == "a link into nowhere") fs::create_symlink("nodir/x", r.workspace.HostPath(path));
    if (kind == "absent" || kind == "a directory" || kind == "a link into nowhere") continue;
    std::string bytes;
    if (kind != "empty") {
      bytes.assign(std::uniform_int_distribution<std::size_t>(0, 4)(random) * kRecordLength +
                       std::uniform_int_distribution<std::size_t>(0, kRecordLength - 1)(random),
                   'r');
    }
    r.workspace.Write(path, bytes);
    if (kind == "read-only") chmod(r.workspace.HostPath(path).c_str(), 0444);
  }
}

// SETUP.TXT regular, a FIFO whose writer comes late, missing or a directory.
void RandomSetupFileKind(std::mt19937& random, RandomWorkspace& r) {
  const std::vector<std::string> kinds = {"regular", "regular", "a FIFO", "missing", "a directory"};
  const std::string& kind = Pick(random, kinds);
  r.made_of += ", SETUP.TXT " + kind;
  const std::string text = RandomSetupFile(random);
  const std::string path = r.workspace.HostPath("SETUP.TXT");
  if (kind == "regular") r.workspace.Write("SETUP.TXT", text);
  if (kind == "a directory") r.workspace.MakeDirectory("SETUP.TXT");
  if (kind == "a FIFO") {
    mkfifo(path.c_str(), 0644);
    r.how.beside = [path, text](const Workspace&) { return StartLateWriter(path, text); };
  }
}

void RandomTypedName(std::mt19937& random, RandomWorkspace& r) {
  const std::vector<std::string> names = {"",
                                          "",
                                          "SETUP.TXT",
                                          "setup.txt",
                                          "  SETUP.TXT",
                                          "raceline.fil",
                                          "NOSUCH.TXT",
                                          "DATA\\SETUP.TXT",
                                          "setup.txt.old",
                                          "SETUPX\b.TXT"};
  r.how.typed = Pick(random, names);
  r.made_of += ", typed '";
  for (const char c : r.how.typed) {
    char shown[8];
    std::snprintf(shown, sizeof shown, static_cast<unsigned char>(c) < 0x20 ? "\\x%02X" : "%c",
                  static_cast<unsigned char>(c));
    r.made_of += shown;
  }
  r.made_of += "'";
}

// Half the workspaces are run by a user whom permission bits bind, where one can be had.
void RandomUser(std::mt19937& random, RandomWorkspace& r) {
  static const bool kCanBeUnprivileged = !UnprivilegedUnavailable();
  r.how.conditions.unprivileged =
      kCanBeUnprivileged && std::uniform_int_distribution<int>(0, 1)(random) == 1;
  r.made_of += r.how.conditions.unprivileged ? ", as a user" : ", as this test's user";
}

TEST(SetupchkOutcomeTest, ForeseesRunsInRandomWorkspaces) {
  std::mt19937 random(20261222);
  for (int i = 0; i < 80; ++i) {
    RandomWorkspace r;
    r.workspace.WriteStandIn();
    RandomConfiguration(random, r);
    RandomDataFiles(random, r);
    RandomSetupFileKind(random, r);
    RandomTypedName(random, r);
    RandomUser(random, r);
    SCOPED_TRACE("workspace " + std::to_string(i) + ": " + r.made_of);
    ExpectSetupchkForesees(r.workspace, r.how, r.race_setup);
  }
}

}  // namespace
}  // namespace setupcnv::testing
