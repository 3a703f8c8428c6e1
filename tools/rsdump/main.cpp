// rsdump: lists the race set-up records of a racesetu.fil, so that a converted file can be
// checked by eye, in a terminal, or by a script.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "listing.h"
#include "record/setup_record.h"

namespace setupcnv {
namespace {

constexpr int kExitReadFailed = 1;
constexpr int kExitIncompleteRecord = 2;
constexpr int kExitUsage = 64;

constexpr std::string_view kUsage =
    "usage: rsdump [--wide | --csv | --json] [--raw] RACESETU.FIL\n";

constexpr std::string_view kHelp =
    "Lists the race set-up records of a racesetu.fil, 253 bytes each, numbered from 1.\n"
    "\n"
    "  (no option)  one short block per record, at most 80 columns wide, then the count\n"
    "  --wide       one row per record, every field in a column of its own, then the count\n"
    "  --csv        CSV with a heading row, for spreadsheets\n"
    "  --json       JSON Lines: one object per record, every field but the zero fills\n"
    "  --raw        texts exactly as stored: every byte, the padding included, untranslated\n"
    "               (in JSON each byte becomes the code point of the same number)\n"
    "  --help       this text\n"
    "\n"
    "Without --raw the blanks that pad a text field are dropped and every byte shows as its\n"
    "code page 437 glyph, written in UTF-8.\n"
    "\n"
    "Exit codes:\n"
    "  0   every record listed\n"
    "  1   the file cannot be read\n"
    "  2   the file ends in an incomplete record; the whole records before it are listed\n"
    "  64  bad usage\n";

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int Dump(const char* path, const ListingOptions& options) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "rsdump: %s: %s\n", path, std::strerror(errno));
    return kExitReadFailed;
  }
  const auto listing = MakeListing(options);
  Write(stdout, listing->Heading());
  RaceSetupRecord record;
  std::int32_t whole = 0;
  std::size_t got = 0;
  while ((got = std::fread(record.bytes.data(), 1, record.bytes.size(), file)) ==
         record.bytes.size()) {
    Write(stdout, listing->Record(++whole, record));
  }
  const bool failed = std::ferror(file) != 0;
  const int read_error = errno;
  std::fclose(file);
  if (failed) {
    std::fflush(stdout);
    std::fprintf(stderr, "rsdump: %s: %s\n", path, std::strerror(read_error));
    return kExitReadFailed;
  }
  Write(stdout, listing->Ending(whole));
  if (got != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "rsdump: %s: %zu bytes of an incomplete record follow the %d whole %s\n",
                 path, got, static_cast<int>(whole), whole == 1 ? "record" : "records");
    return kExitIncompleteRecord;
  }
  return 0;
}

std::optional<ListingFormat> FormatOption(std::string_view argument) {
  if (argument == "--wide") return ListingFormat::kWide;
  if (argument == "--csv") return ListingFormat::kCsv;
  if (argument == "--json") return ListingFormat::kJson;
  return std::nullopt;
}

int Usage() {
  Write(stderr, kUsage);
  Write(stderr, "Try 'rsdump --help' for more.\n");
  return kExitUsage;
}

int Main(int argc, char** argv) {
  ListingOptions options;
  bool format_given = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      Write(stdout, kUsage);
      Write(stdout, kHelp);
      return 0;
    }
    if (const std::optional<ListingFormat> format = FormatOption(argument)) {
      if (format_given) return Usage();  // one listing at a time
      options.format = *format;
      format_given = true;
    } else if (argument == "--raw") {
      options.raw = true;
    } else if (argument.starts_with('-') || path != nullptr) {
      return Usage();
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) return Usage();
  return Dump(path, options);
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) { return setupcnv::Main(argc, argv); }
