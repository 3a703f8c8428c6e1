// rsdump: lists the race set-up records of a racesetu.fil, so that a converted file can be
// checked by eye, in a terminal, or by a script.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/tool.h"
#include "errors/counted.h"
#include "errors/escape.h"
#include "listing.h"
#include "record/setup_record.h"

namespace setupcnv {
namespace {

constexpr std::string_view kHelp =
    "Usage: rsdump [OPTION]... FILE\n"
    "List the race set-up records of FILE, a racesetu.fil: 253 bytes each,\n"
    "numbered from 1. With FILE -, read standard input.\n"
    "\n"
    "With no option, one short block per record, at most 80 columns wide,\n"
    "then the count.\n"
    "      --wide     one row per record, a column for each field, then the count\n"
    "      --csv      CSV with a heading row, for spreadsheets\n"
    "      --json     JSON Lines: one object per record\n"
    "      --raw      texts exactly as stored: every byte, the padding included,\n"
    "                 not translated; in JSON each byte becomes the code point of\n"
    "                 the same number; on a terminal, bytes outside printable\n"
    "                 ASCII show as \\xHH\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "--wide, --csv and --json give the same fields, every one but the zero\n"
    "fills, in the order of the record. Without --raw the blanks that pad a\n"
    "text field are dropped and every byte shows as its code page 437 glyph,\n"
    "written in UTF-8.\n"
    "\n"
    "Exit codes:\n"
    "  0  every record listed\n"
    "  1  the file ends in an incomplete record; the records before it are listed\n"
    "  2  bad usage, a file that cannot be read, or output that cannot be written\n";

constexpr std::string_view kStandardInput = "-";

// The ids start at 256, so none can equal the character code of a short option such as -h.
enum OptionId { kWide = 256, kCsv, kJson, kRaw };

constexpr ToolOption kOptions[] = {
    {"wide", false, kWide},
    {"csv", false, kCsv},
    {"json", false, kJson},
    {"raw", false, kRaw},
};

// Returns the exit code for one FILE: kExitTrouble when it cannot be opened or read, kExitFinding
// when bytes are left over after the last whole record, kExitOk otherwise. An empty file counts as
// fully listed: the loop body never runs, got is 0, and the heading and ending still go out.
int Dump(const Tool& tool, const std::string& path, const ListingOptions& options) {
  const bool standard_input = path == kStandardInput;
  // Messages carry the path only in this escaped form, while fopen gets it as typed.
  const std::string name = standard_input ? "(standard input)" : Escape(path, EscapeStyle::kName);
  std::FILE* file = standard_input ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    tool.Complain(name + ": " + std::strerror(errno));
    return kExitTrouble;
  }
  const auto listing = MakeListing(options);
  tool.Out(listing->Heading());
  RaceSetupRecord record;
  std::int32_t whole = 0;
  std::size_t got = 0;
  // fread gives fewer bytes than a record only at the end of the file or on an error, so a short
  // count ends the loop and got keeps the size of the leftover. With 253-byte records, a file of
  // 600 bytes lists records 1 and 2 and leaves got at 94.
  while ((got = std::fread(record.bytes.data(), 1, record.bytes.size(), file)) ==
         record.bytes.size()) {
    tool.Out(listing->Record(++whole, record));
  }
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int read_error = errno;
  if (!standard_input) std::fclose(file);
  if (failed) {
    // Records listed before the failure are pushed out first, so that the message follows them
    // when both streams go to one place. The ending is left out, as its count would pass for the
    // file's total.
    tool.Flush();
    tool.Complain(name + ": " + std::strerror(read_error));
    return kExitTrouble;
  }
  tool.Out(listing->Ending(whole));
  if (got != 0) {
    tool.Flush();
    tool.Complain(name + ": ends in " + Counted(static_cast<std::int64_t>(got), "byte", "bytes") +
                  " of an incomplete record, after " +
                  Counted(whole, "whole record", "whole records"));
    return kExitFinding;
  }
  return kExitOk;
}

int Main(int argc, char** argv) {
  const Tool tool({.name = "rsdump", .help = kHelp});
  ListingOptions options;
  bool format_given = false;
  const CommandLine line =
      tool.Parse(argc, argv, kOptions, [&](int id, const char*) -> std::optional<std::string> {
        if (id == kRaw) {
          options.raw = true;
          return std::nullopt;
        }
        // A second format option is refused, even the same one twice, as in --csv --csv. --raw is
        // taken before this test and combines with each format.
        if (format_given) return "only one of --wide, --csv and --json may be given";
        format_given = true;
        options.format = id == kWide  ? ListingFormat::kWide
                         : id == kCsv ? ListingFormat::kCsv
                                      : ListingFormat::kJson;
        return std::nullopt;
      });
  // Must come before the operand checks: --help with no FILE would otherwise end as a missing
  // operand.
  if (line.done) return tool.Finish(*line.done);
  if (line.operands.empty()) return tool.UsageError("missing file operand");
  if (line.operands.size() > 1)
    return tool.UsageError("extra operand '" + Escape(line.operands[1], EscapeStyle::kText) + "'");
  // The bytes of a raw text are not the terminal's to act on.
  options.escape_raw = options.raw && isatty(STDOUT_FILENO) == 1;
  // Dump's code stands only if Finish gets the rest of the output written.
  return tool.Finish(Dump(tool, line.operands[0], options));
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
