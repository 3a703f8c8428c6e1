// What rsdump and setupchk share as commands, run as a user runs them: the options, the exit
// codes, the version, output that is lost, what they print of a name, and their help held to
// their man pages.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"
#include "tools/tool_run.h"

namespace setupcnv {
namespace {

using namespace std::string_literals;
using testing::RunTool;
using testing::ToolPath;
using testing::ToolResult;

// A record of blanks but for its label and race number, and a setup line that converts
// cleanly; with a configuration whose data files are in the working directory.
std::string Record(std::string_view label) {
  std::string record(253, ' ');
  record.replace(0, label.size(), label);
  record.replace(205, 48, std::string(48, '\0'));  // the zero fills and numbers: all 0
  return record;
}
const std::string kSetupFile = std::string("Arkle") + std::string(211, ' ') + "F070ASCOT    1\r\n";
const std::string kConfig = std::string(22, ' ') + std::string(84, '\0');

// Whether a text shows on a terminal as it is: no byte of it is one that a terminal acts on.
bool Harmless(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) return false;
  }
  return true;
}

std::string Hint(std::string_view tool) {
  return "Try '" + std::string(tool) + " --help' for more information.\n";
}

TEST(ToolCliTest, UsageErrorsNameWhatIsWrongAndPointToHelp) {
  struct Case {
    std::string tool;
    std::string arguments;
    std::string err;  // before the pointer to --help
  };
  const Case cases[] = {
      {"rsdump", "--tsv racesetu.fil", "rsdump: unrecognized option '--tsv'\n"},
      {"rsdump", "--tsv=1 racesetu.fil", "rsdump: unrecognized option '--tsv=1'\n"},
      {"rsdump", "-x racesetu.fil", "rsdump: invalid option -- 'x'\n"},
      {"rsdump", "--raw=yes racesetu.fil", "rsdump: option '--raw' doesn't allow an argument\n"},
      {"rsdump", "", "rsdump: missing file operand\n"},
      {"rsdump", "racesetu.fil other.fil", "rsdump: extra operand 'other.fil'\n"},
      {"rsdump", "--csv racesetu.fil --wide",
       "rsdump: only one of --wide, --csv and --json may be given\n"},
      {"rsdump", "'--\x1B[2J\x07' racesetu.fil", "rsdump: unrecognized option '--\\x1B[2J\\x07'\n"},
      {"setupchk", "--verbose", "setupchk: unrecognized option '--verbose'\n"},
      {"setupchk", "-q", "setupchk: invalid option -- 'q'\n"},
      {"setupchk", "--quiet=no", "setupchk: option '--quiet' doesn't allow an argument\n"},
      {"setupchk", "--help=all", "setupchk: option '--help' doesn't allow an argument\n"},
      {"setupchk", "SETUP.TXT --config", "setupchk: option '--config' requires an argument\n"},
      {"setupchk", "SETUP.TXT 'A\x1B'", "setupchk: extra operand 'A\\x1B'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments);
    testing::ScratchDirectory dir;
    dir.Write("racesetu.fil", Record("Ascot"));
    dir.Write("SETUP.TXT", kSetupFile);
    const ToolResult result = RunTool(dir, c.tool, c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err + Hint(c.tool));
  }
}

// The version is the one the project declares, in the GNU form.
TEST(ToolCliTest, HelpAndVersion) {
  const std::string project = testing::ReadFile(SETUPCNV_SOURCE_DIR "/CMakeLists.txt");
  std::smatch declared;
  ASSERT_TRUE(
      std::regex_search(project, declared, std::regex(R"(project\((\w+) VERSION ([0-9.]+))")));
  testing::ScratchDirectory dir;
  for (const std::string tool : {"rsdump", "setupchk"}) {
    SCOPED_TRACE(tool);
    const ToolResult version = RunTool(dir, tool, "--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, tool + " (" + declared[1].str() + ") " + declared[2].str() + "\n");
    EXPECT_EQ(version.err, "");

    const ToolResult help = RunTool(dir, tool, "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: " + tool + " [OPTION]...")) << help.out;
    EXPECT_EQ(help.err, "");
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
    EXPECT_EQ(RunTool(dir, tool, "-h").out, help.out);
    // The first of the two is answered; what follows it is not looked at.
    EXPECT_EQ(RunTool(dir, tool, "--help --bogus").out, help.out);
  }
}

// Options come anywhere among the operands, `--` ends them, and `-` is standard input.
TEST(ToolCliTest, OperandsAndOptionsInAnyOrder) {
  testing::ScratchDirectory dir;
  const std::string records = Record("Ascot") + Record("Epsom");
  dir.Write("racesetu.fil", records);
  dir.Write("-x", records);
  dir.Write("SETUP.TXT", kSetupFile);
  dir.Write("-q", kSetupFile);
  dir.Write("other.sys", kConfig);
  const std::string csv = RunTool(dir, "rsdump", "--csv racesetu.fil").out;
  const std::string listing = RunTool(dir, "rsdump", "racesetu.fil").out;
  ASSERT_TRUE(csv.starts_with("Record,RaceLabel,")) << csv;
  ASSERT_TRUE(listing.ends_with("\n2 records\n")) << listing;
  const std::string summary = ": a run would append 1 record; 1 line read, 0 errors, 0 warnings\n";
  struct Case {
    std::string tool;
    std::string arguments;
    std::string out;
    int exit_code;
  };
  const Case cases[] = {
      {"rsdump", "racesetu.fil --csv", csv, 0},
      {"rsdump", "-- -x", listing, 0},
      {"rsdump", "- <racesetu.fil", listing, 0},
      {"rsdump", "--csv - <racesetu.fil", csv, 0},
      {"setupchk", "SETUP.TXT --config=other.sys --quiet", "SETUP.TXT" + summary, 0},
      {"setupchk", "--quiet --config other.sys SETUP.TXT", "SETUP.TXT" + summary, 0},
      {"setupchk", "--quiet --config=other.sys -- -q", "-q" + summary, 0},
      {"setupchk", "--quiet --config=other.sys - <SETUP.TXT", "(standard input)" + summary, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments);
    const ToolResult result = RunTool(dir, c.tool, c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  dir.Write("racesetu.fil", records + "tail");
  const ToolResult cut = RunTool(dir, "rsdump", "- <racesetu.fil");
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.out, listing);
  EXPECT_EQ(cut.err,
            "rsdump: (standard input): ends in 4 bytes of an incomplete record, after 2 whole "
            "records\n");
}

// Output that cannot be written is trouble, said once with its reason, whether a write, the
// last flush or the close finds it.
TEST(ToolCliTest, LostOutputIsTroubleWithItsReason) {
  testing::ScratchDirectory dir;
  std::string records;
  for (int i = 0; i < 1000; ++i) records += Record("Ascot");  // more than a stdio buffer
  dir.Write("racesetu.fil", records);
  dir.Write("short.fil", Record("Ascot"));
  dir.Write("SETUP.TXT", kSetupFile);
  struct Case {
    std::string tool;
    std::string arguments;
  };
  const Case cases[] = {
      {"rsdump", "racesetu.fil"}, {"rsdump", "--json short.fil"},
      {"rsdump", "--help"},       {"rsdump", "--version"},
      {"setupchk", ""},           {"setupchk", "--quiet"},
      {"setupchk", "--help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments);
    const ToolResult full = RunTool(dir, c.tool, c.arguments, {.output = ">/dev/full"});
    EXPECT_EQ(full.exit_code, 2);
    EXPECT_EQ(full.err, c.tool + ": write error: No space left on device\n");
    const ToolResult closed = RunTool(dir, c.tool, c.arguments, {.output = ">&-"});
    EXPECT_EQ(closed.exit_code, 2);
    EXPECT_EQ(closed.err, c.tool + ": write error: Bad file descriptor\n");
  }
}

struct PipeEnd {
  int status;
  std::string err;
};

// The tool run with its standard output into a pipe that nobody reads any more, with SIGPIPE
// left at its default or ignored as a parent may have set it.
PipeEnd RunIntoClosedPipe(const testing::ScratchDirectory& dir, const std::string& tool,
                          const std::vector<std::string>& arguments, bool ignore_sigpipe) {
  const std::string binary = ToolPath(tool);
  int ends[2];
  if (pipe(ends) != 0) return {-1, "no pipe"};
  close(ends[0]);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    const int err = open(dir.HostPath("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(dir.path().c_str()) != 0 || err < 0 || dup2(ends[1], 1) < 0 || dup2(err, 2) < 0)
      _exit(125);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(126);
  }
  close(ends[1]);
  int status = -1;
  waitpid(child, &status, 0);
  return {status, dir.Read("err")};
}

// A reader that goes away, as `head -1` does, ends the tool without a word: by SIGPIPE, as it
// ends cat, or where SIGPIPE is ignored, with exit code 2.
TEST(ToolCliTest, ReaderGoneEndsQuietly) {
  testing::ScratchDirectory dir;
  std::string records;
  for (int i = 0; i < 1000; ++i) records += Record("Ascot");
  dir.Write("racesetu.fil", records);
  dir.Write("SETUP.TXT", kSetupFile);
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"rsdump", {"racesetu.fil"}},
      {"rsdump", {"--csv", "racesetu.fil"}},
      {"setupchk", {}},
      {"setupchk", {"--version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + (c.arguments.empty() ? "" : " " + c.arguments[0]));
    const PipeEnd by_signal = RunIntoClosedPipe(dir, c.tool, c.arguments, false);
    EXPECT_TRUE(WIFSIGNALED(by_signal.status) && WTERMSIG(by_signal.status) == SIGPIPE)
        << by_signal.status;
    EXPECT_EQ(by_signal.err, "");
    const PipeEnd ignored = RunIntoClosedPipe(dir, c.tool, c.arguments, true);
    EXPECT_TRUE(WIFEXITED(ignored.status) && WEXITSTATUS(ignored.status) == 2) << ignored.status;
    EXPECT_EQ(ignored.err, "");
  }
  // The case itself: a long listing into head, whatever the shell does with SIGPIPE.
  const std::string command =
      "cd " + dir.path() + " && " + ToolPath("rsdump") + " racesetu.fil 2>err | head -1 >out";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.Read("out"), "Record 1  Ascot       race   0  line        config     stamp   0\n");
  EXPECT_EQ(dir.Read("err"), "");
}

// A name holding the bytes of a terminal's commands (set the window title, ring, clear the
// screen) shows them as escapes in every kind of message.
TEST(ToolCliTest, NamesCannotDriveTheTerminal) {
  const std::string name = "a\x1B]0;owned\x07\x1B[2J";
  const std::string shown = "a\\x1B]0;owned\\x07\\x1B[2J";
  // A name is shown as the run's own messages show it: in quotes once it holds an escape. A
  // usage message quotes what it names itself.
  const std::string quoted = "\"" + shown;
  struct Case {
    std::string what;
    std::string tool;
    std::string file;  // written with `bytes`; a directory when `bytes` is "/"
    std::string bytes;
    std::string arguments;
    std::string out;  // a line of the output
    std::string err;
    int exit_code;
    bool in_named_directory = false;  // run in the directory `name`, with its own fwconfig.sys
    std::string environment = "";     // assignments before the tool's command
  };
  // The scratch directory's path stands in for {dir}.
  const std::string named_directory = "{dir}/" + shown;
  const Case cases[] = {
      {"not found", "rsdump", "", "", "'" + name + ".fil'", "",
       "rsdump: " + quoted + ".fil\": No such file or directory\n", 2},
      {"unreadable", "rsdump", name + ".fil", "/", "'" + name + ".fil'", "",
       "rsdump: " + quoted + ".fil\": Is a directory\n", 2},
      {"incomplete file", "rsdump", name + ".fil", Record("Ascot") + "tail", "'" + name + ".fil'",
       "1 record\n",
       "rsdump: " + quoted +
           ".fil\": ends in 4 bytes of an incomplete record, after 1 whole record\n",
       1},
      {"usage", "rsdump", "", "", "x.fil '" + name + "'", "",
       "rsdump: extra operand '" + shown + "'\n" + Hint("rsdump"), 2},
      {"setup file not found", "setupchk", "", "", "NOSUCH.TXT",
       "NOSUCH.TXT: not found in \"" + named_directory +
           "\": a run would start the main program at once, converting nothing\n",
       "", 2, true},
      {"setup file unreadable", "setupchk", "SETUP.TXT", "/", "",
       "\"" + named_directory + "/SETUP.TXT\": error", "", 1, true},
      {"a name the prompt refuses", "setupchk", name + ".TXT", "x\r\n", "'" + name + ".TXT'",
       quoted + ".TXT\": error 64 Bad file name\n", "", 1},
      {"configuration not found", "setupchk", "", "", "--config='" + name + ".sys'", "",
       "setupchk: " + quoted + ".sys\": No such file or directory\n", 2},
      {"configuration short", "setupchk", name + ".sys", kConfig.substr(0, 50),
       "--config='" + name + ".sys'",
       quoted + ".sys\": note: 50 of the record's 106 bytes; a run reads the rest as zero bytes\n",
       "", 0},
      {"a data directory not there", "setupchk", "fwconfig.sys", "NOWHERE" + kConfig.substr(7), "",
       "\"" + named_directory + "/fwconfig.sys\" (RootDir \"NOWHERE\", SubDir \"\"): ", "", 1,
       true},
      // The prompt takes no control byte below 0x80, but a C1 control's byte it does: in a
      // locale whose terminal types it as a byte of its own.
      {"a line's report", "setupchk",
       "\x9B"
       "2J.TXT",
       "x\r\n",
       "'\x9B"
       "2J.TXT'",
       "\"\\x9B"
       "2J.TXT\":1: warning: line of 1 column, shorter than 230: the columns it lacks "
       "read as blank, the race number as 0\n",
       "", 0, false, "LC_ALL=C"},
      {"the summary", "setupchk", name + ".TXT", "x\r\n", "'" + name + ".TXT' --quiet",
       quoted + ".TXT\": a run would append 0 records, then stop opening the setup file with "
                "error 64 Bad file name; 0 lines read, 1 error, 0 warnings\n",
       "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDirectory dir;
    dir.Write("SETUP.TXT", kSetupFile);
    dir.Write("fwconfig.sys", kConfig);
    const std::string at = c.in_named_directory ? name + "/" : "";
    if (c.in_named_directory) {
      dir.MakeDirectory(name);
      if (c.file != "fwconfig.sys") dir.Write(at + "fwconfig.sys", kConfig);
    }
    if (c.bytes == "/") {
      dir.MakeDirectory(at + c.file);
    } else if (!c.file.empty()) {
      dir.Write(at + c.file, c.bytes);
    }
    const ToolResult result =
        RunTool(dir, c.tool, c.arguments,
                {.environment = c.environment, .directory = c.in_named_directory ? name : ""});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, c.err);
    std::string out = c.out;
    if (const std::size_t at_dir = out.find("{dir}"); at_dir != std::string::npos)
      out.replace(at_dir, 5, dir.path());
    if (!out.empty()) {
      EXPECT_NE(result.out.find(out), std::string::npos) << result.out;
    }
    EXPECT_TRUE(Harmless(result.out)) << result.out;
    EXPECT_TRUE(Harmless(result.err)) << result.err;
  }
}

// A name is shown one way by both tools: as it is when every character is printable in the
// locale's encoding (UTF-8 names in a UTF-8 locale, as ls shows them), and otherwise in quotes
// with every byte the output cannot show escaped. The C1 controls are escaped in any locale.
TEST(ToolCliTest, NamesAreShownOneWayThatFollowsTheLocale) {
  if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    freelocale(utf8);
  } else {
    GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  }
  struct Case {
    std::string name;
    std::string locale;
    std::string shown;
    // setupchk's name is the one typed at the prompt: in UTF-8 a character with no code page
    // 437 form cannot be typed, and a warning names what was left out. Empty: as `shown`.
    std::string typed_shown = "";
    std::string warning = "";
  };
  // An é, then the C1 control CSI in UTF-8, then CSI as the byte it is in ISO 8859.
  const std::string with_controls = "caf\xC3\xA9\xC2\x9B\x9B.txt";
  const Case cases[] = {
      {"caf\xC3\xA9.txt", "C.UTF-8", "caf\xC3\xA9.txt"},
      {"caf\xC3\xA9.txt", "C", R"("caf\xC3\xA9.txt")"},
      {with_controls, "C.UTF-8", "\"caf\xC3\xA9\\xC2\\x9B\\x9B.txt\"", "caf\xC3\xA9.txt",
       "setupchk: warning: 'caf\xC3\xA9\\xC2\\x9B\\x9B.txt': 2 characters have no code page 437 "
       "form, and the prompt leaves out what has none\n"},
      {with_controls, "C", R"("caf\xC3\xA9\xC2\x9B\x9B.txt")"},
  };
  testing::ScratchDirectory dir;
  dir.Write("fwconfig.sys", kConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.shown);
    const testing::ToolRunOptions options{.environment = "LC_ALL=" + c.locale};
    const ToolResult listed = RunTool(dir, "rsdump", "'" + c.name + "'", options);
    EXPECT_EQ(listed.err, "rsdump: " + c.shown + ": No such file or directory\n");
    const ToolResult checked = RunTool(dir, "setupchk", "'" + c.name + "'", options);
    EXPECT_EQ(checked.out,
              (c.typed_shown.empty() ? c.shown : c.typed_shown) + ": not found in " + dir.path() +
                  ": a run would start the main program at once, converting nothing\n");
    EXPECT_EQ(checked.err, c.warning);
  }
}

// rsdump --raw on a terminal: what a field holds is shown, not acted on. Read back from a
// pseudo-terminal.
TEST(ToolCliTest, RawTextsOnATerminalAreEscaped) {
  testing::ScratchDirectory dir;
  std::string record = Record("\x1B]0;x\x07");
  record.replace(16, 3, "\x9B\x32J");  // CSI 2 J, in the first name
  dir.Write("racesetu.fil", record);
  const std::string binary = ToolPath("rsdump");
  for (const std::string view : {"--raw", "--wide", "--csv"}) {
    SCOPED_TRACE(view);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string path = dir.HostPath("racesetu.fil");
      if (view == "--raw") {
        execl(binary.c_str(), binary.c_str(), "--raw", path.c_str(), nullptr);
      } else {
        execl(binary.c_str(), binary.c_str(), "--raw", view.c_str(), path.c_str(), nullptr);
      }
      _exit(126);
    }
    std::string shown;
    char chunk[4096];
    // Until the child's end closes the terminal: EIO on Linux.
    for (ssize_t n; (n = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
    close(terminal);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::erase(shown, '\r');  // the terminal's own line ends
    EXPECT_NE(shown.find("\\x1B]0;x\\x07"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x9B2J"), std::string::npos) << shown;
    EXPECT_TRUE(Harmless(shown)) << shown;
  }
  // Into a file or a pipe the bytes stay as stored.
  const ToolResult piped = RunTool(dir, "rsdump", "--raw racesetu.fil");
  EXPECT_NE(piped.out.find("\x1B]0;x\x07"), std::string::npos);
  EXPECT_NE(piped.out.find("\x9B\x32J"), std::string::npos);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in{std::string(text)};
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

TEST(ToolCliTest, ListingsGiveTheSameFieldsInTheSameOrder) {
  testing::ScratchDirectory dir;
  dir.Write("racesetu.fil", Record("Ascot"));
  const std::string csv = RunTool(dir, "rsdump", "--csv racesetu.fil").out;
  const std::string wide = RunTool(dir, "rsdump", "--wide racesetu.fil").out;
  const std::string json = RunTool(dir, "rsdump", "--json racesetu.fil").out;
  const std::vector<std::string> from_csv = Split(csv.substr(0, csv.find('\n')), ',');
  const std::vector<std::string> from_wide = Split(wide.substr(0, wide.find('\n')), ' ');
  std::vector<std::string> from_json;
  const std::regex key(R"re("(\w+)":)re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), key); it != std::sregex_iterator();
       ++it)
    from_json.push_back((*it)[1]);
  EXPECT_EQ(from_csv.size(), 18u);
  EXPECT_EQ(from_csv.front(), "Record");
  EXPECT_EQ(from_wide, from_csv);
  EXPECT_EQ(from_json, from_csv);
  // A row has a value for every heading.
  const std::string row = csv.substr(csv.find('\n') + 1);
  EXPECT_EQ(std::count(row.begin(), row.end(), ','), 17) << row;
}

// The spellings of a tool's options, as its --help lists them ("-h, --help",
// "--config=FILE"), letter case aside.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ")) continue;
    const std::size_t start = line.find_first_not_of(' ');
    if (line[start] != '-') continue;
    const std::string spellings = line.substr(start, line.find("  ", start) - start);
    for (std::string spelling : Split(spellings, ',')) {
      if (spelling.front() == ' ') spelling.erase(0, 1);
      for (char& c : spelling) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      options.insert(spelling);
    }
  }
  return options;
}

// The lines of a man page's section, without its heading.
std::vector<std::string> ManSection(const std::string& page, const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".Sh ")) {
      inside = line == ".Sh " + section;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The same from the page's OPTIONS: `.It Fl h , Fl -help`, `.It Fl -config Ns = Ns Ar file`.
std::set<std::string> ManOptions(const std::string& page) {
  std::set<std::string> options;
  for (const std::string& line : ManSection(page, "OPTIONS")) {
    if (!line.starts_with(".It ")) continue;
    const std::vector<std::string> words = Split(line.substr(4), ' ');
    std::string spelling;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == "Fl" && i + 1 < words.size()) {
        if (!spelling.empty()) options.insert(spelling);
        spelling = "-" + words[++i];
      } else if (words[i] == "Ar" && i + 1 < words.size()) {
        if (i == 0 || words[i - 1] != "Ns") spelling += ' ';
        spelling += words[++i];
      } else if (words[i] == "=") {
        spelling += "=";
      }
    }
    if (!spelling.empty()) options.insert(spelling);
  }
  return options;
}

std::set<std::string> HelpExitCodes(const std::string& help) {
  std::set<std::string> codes;
  const std::size_t start = help.find("Exit codes:\n");
  if (start == std::string::npos) return codes;
  std::istringstream lines(help.substr(start));
  // A code's line starts with two spaces; the rest of its text is indented further.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("  ") && line[2] != ' ') codes.insert(Split(line, ' ').front());
  return codes;
}

std::set<std::string> ManExitCodes(const std::string& page) {
  std::set<std::string> codes;
  for (const std::string& line : ManSection(page, "EXIT STATUS"))
    if (line.starts_with(".It ")) codes.insert(line.substr(4));
  return codes;
}

TEST(ToolCliTest, HelpAndManPageSayTheSame) {
  testing::ScratchDirectory dir;
  for (const std::string tool : {"rsdump", "setupchk"}) {
    SCOPED_TRACE(tool);
    const std::string help = RunTool(dir, tool, "--help").out;
    const std::string page = testing::ReadFile(SETUPCNV_SOURCE_DIR "/doc/" + tool + ".1");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(HelpOptions(help), ManOptions(page));
    EXPECT_TRUE(HelpOptions(help).contains("--help")) << help;
    EXPECT_EQ(HelpExitCodes(help), ManExitCodes(page));
    EXPECT_EQ(HelpExitCodes(help), (std::set<std::string>{"0", "1", "2"}));
  }
}

}  // namespace
}  // namespace setupcnv
