#include "files/dos_name.h"

#include <algorithm>

#include "errors/run_error.h"

namespace setupcnv {
namespace {

constexpr std::size_t kMaxNameLength = 129;
// A program's name, once its ".EXE" is put on, may hold one character less.
constexpr std::size_t kMaxProgramNameLength = 128;
constexpr std::string_view kProgramExtension = ".EXE";
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::string_view kForbiddenCharacters = "\"+,:;<=>[]|";
constexpr std::string_view kWildcards = "*?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 32 ||
         kForbiddenCharacters.find(c) != std::string_view::npos;
}

// Calls visit(piece, is_last) for each piece of `path` between separators;
// an empty path is one empty piece.
template <typename Visit>
void ForEachPiece(std::string_view path, Visit visit) {
  for (;;) {
    std::size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end == path.size()) return visit(path, true);
    visit(path.substr(0, end), false);
    path.remove_prefix(end + 1);
  }
}

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

class NameBuilder {
 public:
  // The working directory comes from the host: its components are kept as
  // the host spells them and are not held to the rules.
  void AddWorkingDirectory(std::string_view working_path) {
    ForEachPiece(working_path, [&](std::string_view piece, bool) {
      if (!piece.empty())
        Push({UpperCase(piece), std::string(piece), std::string(piece)}, Counted::kNo);
    });
    name_.working_components = name_.components.size();
    name_.whole_working_directory = true;
  }

  // Takes from the front of the absolute `path` the components that are,
  // ignoring case, the working directory's own leading components (all of them
  // when the name was built from the current-directory text, as DataDir may
  // be, or was normalised before): they are the host's directories too.
  // Returns whether it took any.
  bool TakeWorkingAncestors(std::string_view& path, std::string_view working_path) {
    std::size_t taken = 0;
    std::vector<DosComponent> ancestors;
    std::size_t all = 0;
    ForEachPiece(working_path, [&](std::string_view host, bool) {
      if (host.empty()) return;
      if (all++ != ancestors.size()) return;
      std::string_view rest = path.substr(taken);
      if (rest.empty() || !IsSeparator(rest.front())) return;
      std::size_t end = 1;
      while (end < rest.size() && !IsSeparator(rest[end])) ++end;
      if (!EqualIgnoringCase(rest.substr(1, end - 1), host)) return;
      ancestors.push_back({UpperCase(host), std::string(host), std::string(host)});
      taken += end;
    });
    // They count as C:\ alone, as they do when put in front of a relative
    // name: a name and its normalised text are held to the same limit.
    for (DosComponent& ancestor : ancestors) Push(std::move(ancestor), Counted::kNo);
    name_.working_components = ancestors.size();
    name_.whole_working_directory = ancestors.size() == all && all > 0;
    path.remove_prefix(taken);
    return taken > 0;
  }

  void Add(std::string_view piece, bool is_last) {
    if (piece.empty()) {
      // A doubled separator means nothing; a final one names the directory itself.
      if (is_last) Push({});
      return;
    }
    if (piece == ".") return;
    if (piece == "..") return Pop();
    std::optional<std::string> spelling = ShortComponent(piece);
    if (!spelling) RaiseError(error::kBadFileName);
    Push({UpperCase(*spelling), std::move(*spelling), std::string(piece)});
  }

  DosName Finish() && {
    if (name_.components.empty()) Push({});
    const DosComponent& last = name_.components.back();
    if (name_.components.size() > name_.working_components &&
        last.given.find_first_of(kWildcards) != std::string::npos)
      RaiseError(error::kBadFileName);
    name_.text = "C:";
    for (const DosComponent& component : name_.components) {
      name_.text += '\\';
      name_.text += component.name;
    }
    name_.counted_length = std::max(length_, kDriveAndRoot);
    return std::move(name_);
  }

 private:
  // Whether a component counts toward the length limit: the working
  // directory's own components stand for the host and count as C:\ together.
  enum class Counted { kNo, kYes };

  void Push(DosComponent component, Counted counted = Counted::kYes) {
    if (counted == Counted::kYes) length_ += 1 + component.name.size();
    if (std::max(length_, kDriveAndRoot) > kMaxNameLength) RaiseError(error::kBadFileName);
    name_.components.push_back(std::move(component));
  }

  void Pop() {
    if (name_.components.empty()) RaiseError(error::kBadFileName);
    // The working directory's components, always the first ones, were not counted.
    if (name_.components.size() > name_.working_components)
      length_ -= 1 + name_.components.back().name.size();
    name_.components.pop_back();
    if (name_.components.size() < name_.working_components) {
      name_.working_components = name_.components.size();
      name_.whole_working_directory = false;
    }
  }

  static constexpr std::size_t kDriveAndRoot = 3;  // C:\ and nothing more

  DosName name_;
  std::size_t length_ = 2;  // the drive and its colon
};

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

std::optional<std::string> ShortComponent(std::string_view component, std::string* dropped) {
  if (component.empty() || component.front() == '.') return std::nullopt;
  std::string spelling;
  bool has_dot = false;
  std::size_t part_length = 0;  // of the name part, then of the extension
  for (char c : component) {
    if (IsForbidden(c)) return std::nullopt;
    if (c == '.') {
      if (has_dot) return std::nullopt;
      has_dot = true;
      part_length = 0;
      spelling += c;
      continue;
    }
    if (!has_dot && part_length == kNamePartLength) {
      has_dot = true;
      part_length = 0;
      spelling += '.';
    }
    if (has_dot && part_length == kExtensionLength) {
      if (dropped != nullptr) *dropped += c;
      continue;
    }
    spelling += c;
    ++part_length;
  }
  return spelling;
}

DosName ParseDosName(std::string_view name, std::optional<std::string_view> current_directory) {
  if (name.empty()) RaiseError(error::kBadFileNameOrNumber);
  std::string_view path = name;
  if (path.size() >= 2 && path[1] == ':') {
    if (path[0] != 'C' && path[0] != 'c') RaiseError(error::kDeviceUnavailable);
    path.remove_prefix(2);
  }
  // The current-directory text without its drive: \home\al, or \ for the root.
  std::optional<std::string_view> working_path;
  if (current_directory && current_directory->size() >= 2)
    working_path = current_directory->substr(2);

  NameBuilder builder;
  if (path.empty() || !IsSeparator(path.front())) {
    if (!working_path) RaiseError(error::kDeviceUnavailable);
    builder.AddWorkingDirectory(*working_path);
  } else if (working_path) {
    // Nothing after those components: the name is that directory, as "." would be.
    if (builder.TakeWorkingAncestors(path, *working_path) && path.empty())
      return std::move(builder).Finish();
  }
  ForEachPiece(path, [&](std::string_view piece, bool is_last) { builder.Add(piece, is_last); });
  return std::move(builder).Finish();
}

std::string NormaliseName(std::string_view name,
                          std::optional<std::string_view> current_directory) {
  return ParseDosName(name, current_directory).text;
}

std::optional<DosName> CompleteProgramName(const DosName& name) {
  const DosComponent& last = name.components.back();
  if (last.name.find('.') != std::string::npos) return std::nullopt;
  // A name that ends in a separator would be completed to ".EXE" alone, which no rule allows.
  if (last.name.empty() || name.counted_length + kProgramExtension.size() > kMaxProgramNameLength)
    RaiseError(error::kBadFileName);
  DosName completed = name;
  completed.text += kProgramExtension;
  completed.counted_length += kProgramExtension.size();
  DosComponent& program = completed.components.back();
  program.name += kProgramExtension;
  program.spelling = program.name;
  program.given += kProgramExtension;
  return completed;
}

}  // namespace setupcnv
