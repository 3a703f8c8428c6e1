#include "files/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "charset/cp437.h"
#include "errors/error_scope.h"
#include "errors/escape.h"
#include "errors/run_error.h"
#include "files/current_directory.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

// The directory is empty for the root, so that joining never doubles a slash.
std::string Join(std::string directory, std::string_view entry) {
  directory += '/';
  directory += entry;
  return directory;
}

struct Candidate {
  std::string entry;
  // Higher wins: equal ignoring case (4 to 7) beats equal by the short form
  // (0 to 3); within each, a match by the entry's bytes (+2) beats one by its
  // characters in the host's encoding, and the caller's spelling (+1) the rest.
  int rank = 0;

  bool Beats(const Candidate& other) const {
    return rank != other.rank ? rank > other.rank : entry < other.entry;
  }
};

constexpr int kEqualRank = 4;
constexpr int kByBytesRank = 2;
constexpr int kSpellingRank = 1;

bool LettersAndDigitsOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// How `name` (an entry's name as code page 437 text) matches `component`,
// without the bytes' part of the rank.
std::optional<int> Rank(std::string_view name, const DosComponent& component, FileMatch match) {
  if (UpperCase(name) == component.name)
    return kEqualRank + (name == component.spelling ? kSpellingRank : 0);
  if (match == FileMatch::kLetterCaseOnly) return std::nullopt;
  std::string dropped;
  std::optional<std::string> short_form = ShortComponent(name, &dropped);
  if (!short_form || UpperCase(*short_form) != component.name || !LettersAndDigitsOnly(dropped))
    return std::nullopt;
  return name == component.given ? kSpellingRank : 0;
}

bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A component and its spelling as the host writes it.
struct Wanted {
  const DosComponent& component;
  std::string host_spelling;  // the caller's spelling in the host's encoding, or its bytes
};

std::optional<Candidate> Rank(std::string_view entry, const Wanted& wanted,
                              const HostEncoding& encoding, FileMatch match) {
  std::optional<int> rank = Rank(entry, wanted.component, match);
  if (rank) *rank += kByBytesRank;
  if (HasNonAscii(entry)) {
    const std::optional<std::string> characters = encoding.ToCp437(entry);
    const std::optional<int> by_characters =
        characters ? Rank(*characters, wanted.component, match) : std::nullopt;
    if (by_characters && (!rank || *by_characters > *rank)) rank = by_characters;
  }
  if (!rank) return std::nullopt;
  return Candidate{std::string(entry), *rank};
}

// Where a name was looked for when its directory is missing: `path`, found
// so far, then the components from `next` on as the caller spelled them.
std::string LookedFor(std::string path, const std::vector<Wanted>& wanted, std::size_t next) {
  for (; next < wanted.size(); ++next) path = Join(std::move(path), wanted[next].host_spelling);
  return path;
}

enum class Lookup { kFound, kNoEntry, kNoDirectory };

bool Exists(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) return true;
  if (errno != ENOENT && errno != ENOTDIR) RaiseHostError(errno, HostCall::kOpen);
  return false;
}

// Finds `wanted` in `directory`; on kFound, `entry` holds the host's name.
Lookup FindEntry(const std::string& directory, const Wanted& wanted, const HostEncoding& encoding,
                 FileMatch match, std::string& entry) {
  const DosComponent& component = wanted.component;
  if (Exists(Join(directory, component.spelling))) {
    entry = component.spelling;
    return Lookup::kFound;
  }
  if (errno == ENOTDIR) return Lookup::kNoDirectory;

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "/" : directory.c_str()),
                                          closedir);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return Lookup::kNoDirectory;
    if (errno != EACCES) RaiseHostError(errno, HostCall::kOpen);
    // A directory that may be searched but not listed: only exact spellings can be had.
    if (wanted.host_spelling == component.spelling ||
        !Exists(Join(directory, wanted.host_spelling)))
      return Lookup::kNoEntry;
    entry = wanted.host_spelling;
    return Lookup::kFound;
  }
  std::optional<Candidate> best;
  for (;;) {
    // Only the end of the list leaves errno as it was; reading an entry's characters may not.
    errno = 0;
    const dirent* item = readdir(dir.get());
    if (item == nullptr) break;
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    std::optional<Candidate> candidate = Rank(name, wanted, encoding, match);
    if (candidate && (!best || candidate->Beats(*best))) best = std::move(candidate);
  }
  if (errno != 0) RaiseHostError(errno, HostCall::kRead);
  if (!best) return Lookup::kNoEntry;
  entry = std::move(best->entry);
  return Lookup::kFound;
}

std::string Unmapped(std::uint8_t code, const HostEncoding& encoding) {
  char character[40];
  std::snprintf(character, sizeof character, "code page 437 character 0x%02X (U+%04X)", code,
                static_cast<unsigned>(Cp437ToUnicode(code)));
  return std::string(character) + " has no form in the locale's " +
         Escape(encoding.codeset(), EscapeStyle::kText) + ": the name was looked for byte for byte";
}

// The components as the host writes them; `unmapped` says which character, if
// any, had no form there (the C locale's bytes stand for themselves).
std::vector<Wanted> HostSpellings(const DosName& name, const HostEncoding& encoding,
                                  std::string& unmapped) {
  std::vector<Wanted> wanted;
  wanted.reserve(name.components.size());
  for (std::size_t i = 0; i < name.components.size(); ++i) {
    const DosComponent& component = name.components[i];
    std::uint8_t missing = 0;
    // The working directory's components are the host's own already.
    std::optional<std::string> host = i < name.working_components
                                          ? std::nullopt
                                          : encoding.FromCp437(component.spelling, &missing);
    if (!host && !encoding.keeps_bytes() && missing != 0 && unmapped.empty())
      unmapped = Unmapped(missing, encoding);
    wanted.push_back({component, std::move(host).value_or(component.spelling)});
  }
  return wanted;
}

}  // namespace

HostMatch FindOnHost(const HostName& host_name, FileMatch file_match) {
  const DosName& name = host_name.dos;
  const HostEncoding& encoding = *host_name.encoding;
  HostMatch match;
  const std::vector<Wanted> wanted = HostSpellings(name, encoding, match.unmapped);
  std::string path;
  std::size_t next = 0;
  if (name.whole_working_directory) {
    path = host_name.working_directory == "/" ? "" : host_name.working_directory;
    next = name.working_components;
  }
  // What ".." left of the working directory: its parents, spelled as the host spells them.
  for (; next < name.working_components; ++next)
    path = Join(std::move(path), name.components[next].spelling);

  for (; next < wanted.size(); ++next) {
    if (wanted[next].component.name.empty()) break;  // a final separator: the directory itself
    const bool last = next + 1 == wanted.size();
    std::string entry;
    // Directories on the way are named by the user, in fwconfig.sys or as typed.
    switch (FindEntry(path, wanted[next], encoding, last ? file_match : FileMatch::kShortFormToo,
                      entry)) {
      case Lookup::kFound:
        path = Join(std::move(path), entry);
        break;
      case Lookup::kNoEntry:
        if (last) {
          match.result = HostMatch::kMissingFile;
          match.path = Join(path, wanted[next].host_spelling);
          return match;
        }
        [[fallthrough]];
      case Lookup::kNoDirectory:
        match.result = HostMatch::kMissingDirectory;
        match.path = LookedFor(path, wanted, next);
        return match;
    }
  }
  return {HostMatch::kFound, path.empty() ? "/" : path, ""};
}

HostName ParseHostName(std::string_view name) {
  ErrorScope given([&] { return Escape(name, EscapeStyle::kQuotedBytes); });
  WorkingDirectory working = CurrentWorkingDirectory();
  return {ParseDosName(name, working.text), std::move(working.host_path),
          &HostEncoding::OfEnvironment()};
}

HostMatch FindFileToOpen(const HostName& name, FileMatch file_match) {
  HostMatch match = FindOnHost(name, file_match);
  if (match.result == HostMatch::kMissingDirectory)
    RaiseError(error::kPathNotFound, NotFoundContext(match));
  return match;
}

ErrorContext NotFoundContext(const HostMatch& match) {
  ErrorContext context = HostContext(match.path, ENOENT);
  context.name_note = match.unmapped;
  return context;
}

std::string FindProgram(std::string_view name) {
  const HostName given = ParseHostName(name);
  const std::optional<DosName> completed = CompleteProgramName(given.dos);
  HostMatch match =
      FindOnHost(completed ? HostName{*completed, given.working_directory, given.encoding} : given,
                 FileMatch::kLetterCaseOnly);
  const HostMatch looked_for = match;
  if (match.result != HostMatch::kFound && completed)
    match = FindOnHost(given, FileMatch::kLetterCaseOnly);
  if (match.result != HostMatch::kFound)
    RaiseError(error::kFileNotFound, NotFoundContext(looked_for));
  const std::string_view last = given.dos.components.back().name;
  if (!completed && !last.ends_with(".EXE") && !last.ends_with(".COM") && !last.ends_with("."))
    RaiseError(error::kBadFileMode);
  return match.path;
}

}  // namespace setupcnv
