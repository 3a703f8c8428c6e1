/*
 * Builds a name the prompt would take from one it refuses: the last component is split at its last
 * dot, both parts are cut and cleaned, and the whole is put through the name rules again.
 * LONGFILENAME.TEXT becomes LONGFILE.TEX.
 */
#include "name_suggestion.h"

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "files/host_names.h"

namespace setupcnv {
namespace {

constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 3;

// The name rules decide which characters a part of a component may hold: a
// character is kept where it makes a valid component on its own.
std::string Tamed(std::string_view part, std::size_t length) {
  std::string tamed;
  for (const char c : part) {
    if (tamed.size() == length) break;
    const char kept = c != '*' && c != '?' && ShortComponent(std::string_view(&c, 1)) ? c : '_';
    tamed += kept;
  }
  return UpperCase(tamed);
}

// Whether the name parses is all that counts; the parsed result is dropped.
bool Accepted(const std::string& name) {
  try {
    (void)ParseHostName(name);
    return true;
  } catch (const RunError&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> SuggestedName(std::string_view typed) {
  const std::size_t separator = typed.find_last_of("\\/");
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string_view last = typed.substr(start);
  while (!last.empty() && (last.front() == '.' || last.front() == ' ')) last.remove_prefix(1);
  // Leading dots are gone by now, so ".txt" has no dot left and becomes TXT, without an extension.
  const std::size_t dot = last.rfind('.');
  std::string name = Tamed(last.substr(0, dot), kNamePartLength);
  if (name.empty()) return std::nullopt;
  if (dot != std::string_view::npos && dot + 1 < last.size())
    name += "." + Tamed(last.substr(dot + 1), kExtensionLength);
  // The directory part is put back as typed, with its separator.
  std::string suggestion = std::string(typed.substr(0, start)) + name;
  if (!Accepted(suggestion)) return std::nullopt;
  return suggestion;
}

}  // namespace setupcnv
