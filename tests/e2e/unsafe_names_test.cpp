// A run in a directory whose name holds ESC and BEL, as a file name copied
// from a web page can: every message it writes shows those bytes escaped, so
// a name can neither retitle the window nor clear the screen.

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/headless_run.h"
#include "e2e/workspace.h"

namespace setupcnv::testing {
namespace {

// Each literal holds one raw ESC and one raw BEL here, and their four-character spellings below. A
// \x escape takes in all hex digits after it, so a raw byte must be followed by a non-digit such
// as `]` or by the end of the literal.
constexpr std::string_view kUnsafe = "ws\x1B]0;owned\x07";
constexpr std::string_view kUnsafeShown = "ws\\x1B]0;owned\\x07";

// One way to make a run complain. `prepare` spoils a workspace that is already filled, `keys` is
// what gets typed, and `err` builds the whole expected text, because the scratch path is known
// only at run time.
struct Case {
  std::string name;
  std::function<void(const Workspace&, const std::string& directory)> prepare;
  std::string keys;
  int status;
  // What standard error holds, given the workspace's own (plain) host path.
  std::function<std::string(const std::string& workspace)> err;
};

// `relative` in the unsafe directory, as a message quotes it.
std::string Quoted(const std::string& workspace, const std::string& relative = "") {
  // For the workspace /tmp/w and "/flngwrks" this gives "/tmp/w/ws\x1B]0;owned\x07/flngwrks",
  // quotes included. The workspace path goes in unescaped, so it must itself hold nothing that
  // needs escaping.
  return "\"" + workspace + "/" + std::string(kUnsafeShown) + relative + "\"";
}

TEST(UnsafeNamesTest, EveryMessageEscapesTheControlBytesOfAName) {
  const Case cases[] = {
      {"the setup file is missing: the not-found line",
       [](const Workspace& w, const std::string& d) {
         std::filesystem::remove(w.HostPath(d + "/SETUP.TXT"));
       },
       "nosuch.txt\n", kStandInExitCode,
       [](const std::string& w) {
         return "setupcnv: nosuch.txt: not found in " + Quoted(w) + "; nothing converted\n";
       }},
      {"a data file the host refuses: the diagnostic line",
       [](const Workspace& w, const std::string& d) { w.MakeDirectory(d + "/racesetu.fil"); }, "",
       1,
       [](const std::string& w) {
         return ErrorLine(75) + Quoted(w, "/fwconfig.sys") +
                " (RootDir blank, SubDir \"\"): " + Quoted(w, "/racesetu.fil") +
                ": error 75 Path/File access error (Is a directory)\n";
       }},
      {"a RootDir holding them: the configuration message",
       [](const Workspace& w, const std::string& d) {
         // WriteConfig writes to the workspace's root, so the new file has to be moved as well;
         // the rename replaces the fwconfig.sys that the loop below put there earlier.
         w.WriteConfig("\x1B[2J\x07", "");
         std::filesystem::rename(w.HostPath("fwconfig.sys"), w.HostPath(d + "/fwconfig.sys"));
       },
       "", 1,
       [](const std::string& w) {
         // The configured name is shown escaped inside a message that already quotes the path. The
         // one DOS separator before raceline.fil appears doubled, hence four backslashes in the
         // literal.
         return ErrorLine(64) + Quoted(w, "/fwconfig.sys") +
                " (RootDir \"\\x1B[2J\\x07\", SubDir \"\"): " +
                "\"\\x1B[2J\\x07\\\\raceline.fil\": error 64 Bad file name\n";
       }},
      {"a main program that cannot be run: the fatal end's diagnostic",
       [](const Workspace& w, const std::string& d) {
         // Without any execute bit the host refuses to start the file, even for root.
         chmod(w.HostPath(d + "/flngwrks").c_str(), 0644);
       },
       "\n ", 255,
       [](const std::string& w) {
         const std::string diagnostic =
             Quoted(w, "/flngwrks") + ": error 75 Path/File access error (Permission denied)\n";
         // The error line comes once but the diagnostic twice: under the error line, and again for
         // the fatal end.
         return ErrorLine(75) + diagnostic + diagnostic;
       }},
      {"an interpreter named with them: the line after the point of no return",
       [](const Workspace& w, const std::string& d) {
         // The interpreter's name ends at the first blank, so the -x after it is an argument and
         // is absent from the expected message.
         w.Write(d + "/flngwrks", "#!/nonexistent/\x1B[2J\x07 -x\nexit 0\n");
       },
       "\n ", 255,
       [](const std::string& w) {
         return Quoted(w, "/flngwrks") +
                ": cannot be started (No such file or directory: its #! interpreter "
                "\"/nonexistent/\\x1B[2J\\x07\" is missing)\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new workspace, since `prepare` removes, replaces or disables files in it.
    Workspace workspace;
    const std::string directory(kUnsafe);
    workspace.MakeDirectory(directory);
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    for (const char* file : {"fwconfig.sys", "flngwrks"})
      std::filesystem::rename(workspace.HostPath(file), workspace.HostPath(directory + "/" + file));
    workspace.Write(directory + "/SETUP.TXT", SetupLine({{"Arkle"}}) + "\r\n");
    // This must come after the files are in place, as it changes or removes them.
    c.prepare(workspace, directory);

    HeadlessRun run(workspace.HostPath(directory), Keys(c.keys));
    HeadlessOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err, c.err(workspace.path()));
    EXPECT_EQ(outcome.err.find_first_of("\x1B\x07"), std::string::npos);
    // Standard output is compared with nothing else, so this is its only check for raw control
    // bytes.
    EXPECT_EQ(outcome.out.find_first_of("\x1B\x07"), std::string::npos);
  }
}

// A name shows as it is where the locale's encoding prints it, as the tools show it: a UTF-8
// directory name under a UTF-8 locale, and in quotes with its bytes escaped under the C locale.
TEST(UnsafeNamesTest, AUtf8NameShowsAsItIsOnlyUnderAUtf8Locale) {
  // Only a probe: the locale object is freed at once and never becomes the test's own locale.
  if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    freelocale(utf8);
  } else {
    GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  }
  struct LocaleCase {
    std::string locale;
    std::function<std::string(const std::string& workspace)> directory_shown;
  };
  // Under the C locale the quotes go round the whole path, not just the name that needed escaping.
  const LocaleCase cases[] = {
      {"C.UTF-8", [](const std::string& w) { return w + "/caf\xC3\xA9"; }},
      {"C", [](const std::string& w) { return "\"" + w + "/caf\\xC3\\xA9\""; }},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    Workspace workspace;
    const std::string directory = "caf\xC3\xA9";
    workspace.MakeDirectory(directory);
    workspace.WriteConfig("", "");
    workspace.WriteStandIn();
    for (const char* file : {"fwconfig.sys", "flngwrks"})
      std::filesystem::rename(workspace.HostPath(file), workspace.HostPath(directory + "/" + file));
    HeadlessOptions options = Keys("nosuch.txt\n");
    // LC_ALL outranks LANG and the other LC_ variables, so the outcome does not depend on the
    // environment the tests run in. The callback holds `c` by reference, and the run starts and
    // finishes within this iteration.
    options.in_child = [&] { setenv("LC_ALL", c.locale.c_str(), 1); };
    HeadlessRun run(workspace.HostPath(directory), options);
    HeadlessOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, kStandInExitCode) << outcome.err;
    EXPECT_EQ(outcome.err, "setupcnv: nosuch.txt: not found in " +
                               c.directory_shown(workspace.path()) + "; nothing converted\n");
  }
}

}  // namespace
}  // namespace setupcnv::testing
