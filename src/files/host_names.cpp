#include "files/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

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
  // Higher wins: equal ignoring case (3 in the caller's spelling, else 2) beats
  // equal by the short form (1 in the caller's spelling, else 0).
  int rank = 0;

  bool Beats(const Candidate& other) const {
    return rank != other.rank ? rank > other.rank : entry < other.entry;
  }
};

bool LettersAndDigitsOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::optional<Candidate> Rank(std::string_view entry, const DosComponent& component,
                              FileMatch match) {
  if (UpperCase(entry) == component.name)
    return Candidate{std::string(entry), entry == component.spelling ? 3 : 2};
  if (match == FileMatch::kLetterCaseOnly) return std::nullopt;
  std::string dropped;
  std::optional<std::string> short_form = ShortComponent(entry, &dropped);
  if (!short_form || UpperCase(*short_form) != component.name || !LettersAndDigitsOnly(dropped))
    return std::nullopt;
  return Candidate{std::string(entry), entry == component.given ? 1 : 0};
}

// Where a name was looked for when its directory is missing: `path`, found
// so far, then the components from `next` on as the caller spelled them.
std::string LookedFor(std::string path, const std::vector<DosComponent>& components,
                      std::size_t next) {
  for (; next < components.size(); ++next) path = Join(std::move(path), components[next].spelling);
  return path;
}

enum class Lookup { kFound, kNoEntry, kNoDirectory };

// Finds `component` in `directory`; on kFound, `entry` holds the host's name.
Lookup FindEntry(const std::string& directory, const DosComponent& component, FileMatch match,
                 std::string& entry) {
  std::string listed = directory.empty() ? "/" : directory;
  struct stat status;
  if (lstat(Join(directory, component.spelling).c_str(), &status) == 0) {
    entry = component.spelling;
    return Lookup::kFound;
  }
  if (errno == ENOTDIR) return Lookup::kNoDirectory;
  if (errno != ENOENT) RaiseHostError(errno, HostCall::kOpen);

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(listed.c_str()), closedir);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return Lookup::kNoDirectory;
    // A directory that may be searched but not listed: only the exact spelling can be had.
    if (errno == EACCES) return Lookup::kNoEntry;
    RaiseHostError(errno, HostCall::kOpen);
  }
  std::optional<Candidate> best;
  errno = 0;
  while (const dirent* item = readdir(dir.get())) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    std::optional<Candidate> candidate = Rank(name, component, match);
    if (candidate && (!best || candidate->Beats(*best))) best = std::move(candidate);
  }
  if (errno != 0) RaiseHostError(errno, HostCall::kRead);
  if (!best) return Lookup::kNoEntry;
  entry = std::move(best->entry);
  return Lookup::kFound;
}

}  // namespace

HostMatch FindOnHost(const DosName& name, std::string_view working_directory,
                     FileMatch file_match) {
  const auto& components = name.components;
  std::string path;
  std::size_t next = 0;
  if (name.whole_working_directory) {
    path = working_directory == "/" ? "" : working_directory;
    next = name.working_components;
  }
  // What ".." left of the working directory: its parents, spelled as the host spells them.
  for (; next < name.working_components; ++next)
    path = Join(std::move(path), components[next].spelling);

  for (; next < components.size(); ++next) {
    const DosComponent& component = components[next];
    if (component.name.empty()) break;  // a final separator: the directory itself
    std::string entry;
    // Directories on the way are named by the user, in fwconfig.sys or as typed.
    const FileMatch match = next + 1 == components.size() ? file_match : FileMatch::kShortFormToo;
    switch (FindEntry(path, component, match, entry)) {
      case Lookup::kFound:
        path = Join(std::move(path), entry);
        break;
      case Lookup::kNoEntry:
        if (next + 1 == components.size())
          return {HostMatch::kMissingFile, Join(path, component.spelling)};
        return {HostMatch::kMissingDirectory, LookedFor(path, components, next)};
      case Lookup::kNoDirectory:
        return {HostMatch::kMissingDirectory, LookedFor(path, components, next)};
    }
  }
  return {HostMatch::kFound, path.empty() ? "/" : path};
}

HostName ParseHostName(std::string_view name) {
  WorkingDirectory working = CurrentWorkingDirectory();
  return {ParseDosName(name, working.text), std::move(working.host_path)};
}

HostName ParseFileName(std::string_view name) {
  ErrorScope given([&] { return Escape(name, EscapeStyle::kQuotedBytes); });
  return ParseHostName(name);
}

HostMatch FindFile(const HostName& name, FileMatch file_match) {
  HostMatch match = FindOnHost(name, file_match);
  if (match.result == HostMatch::kMissingDirectory)
    RaiseError(error::kPathNotFound, HostContext(match.path, ENOENT));
  return match;
}

HostMatch FindOnHost(const HostName& name, FileMatch file_match) {
  return FindOnHost(name.dos, name.working_directory, file_match);
}

HostMatch FindOnHost(std::string_view name, FileMatch file_match) {
  return FindOnHost(ParseHostName(name), file_match);
}

std::string FindProgram(std::string_view name) {
  const HostName given = ParseHostName(name);
  const std::optional<DosName> completed = CompleteProgramName(given.dos);
  HostMatch match = FindOnHost(completed ? *completed : given.dos, given.working_directory,
                               FileMatch::kLetterCaseOnly);
  const std::string looked_for = match.path;
  if (match.result != HostMatch::kFound && completed)
    match = FindOnHost(given, FileMatch::kLetterCaseOnly);
  if (match.result != HostMatch::kFound)
    RaiseError(error::kFileNotFound, HostContext(looked_for, ENOENT));
  const std::string_view last = given.dos.components.back().name;
  if (!completed && !last.ends_with(".EXE") && !last.ends_with(".COM") && !last.ends_with("."))
    RaiseError(error::kBadFileMode);
  return match.path;
}

}  // namespace setupcnv
