#pragma once
// DOS file names: drive, current directory, upper case, 8.3 components. The
// rules decide every error a name can raise; nothing here touches the host.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setupcnv {

struct DosComponent {
  std::string name;      // normalised: RACESETU.FIL
  std::string spelling;  // the same, cut to 8.3, in the caller's letter case: racesetu.fil
  std::string given;     // as the caller wrote it
};

struct DosName {
  std::string text;  // C:\DATA\95\RACESETU.FIL; two names with the same text are one file
  // The path below the root of C:. A name that ends in a separator ends in an
  // empty component, and so does the root itself.
  std::vector<DosComponent> components;
  // The leading components that stand for the working directory: those of a
  // relative name, or of a name that begins with the current-directory text
  // and a separator (in any letter case). They come from the host, so they are
  // spelled as the host spells them and not held to the rules.
  std::size_t working_components = 0;
  // The working directory was put in front and no ".." took any of it away.
  bool whole_working_directory = false;
  // What the length limit holds: `text`, with the working-directory
  // components counted as C:\ alone.
  std::size_t counted_length = 0;
};

// `component` cut to 8.3 in its own letter case, or nothing when the rules
// refuse it (a leading dot, a forbidden character, a second dot). "." and ".."
// are not components here. The characters cut off the extension are added to
// `dropped`.
std::optional<std::string> ShortComponent(std::string_view component,
                                          std::string* dropped = nullptr);

// Upper-cases a to z and nothing else.
std::string UpperCase(std::string_view text);

// Raises error::kBadFileNameOrNumber for an empty name, error::kDeviceUnavailable
// for a drive other than C: or a relative name when `current_directory` (the
// current-directory text, C:\home\al) is missing, and error::kBadFileName for a
// name that breaks the rules. A normalised name normalises to
// itself.
DosName ParseDosName(std::string_view name, std::optional<std::string_view> current_directory);

// The normalised text alone: C:\DATA\95\RACESETU.FIL.
std::string NormaliseName(std::string_view name, std::optional<std::string_view> current_directory);

// The name of a program to start, as the loader completes it: ".EXE" put on a
// last component that has no dot (FLNGWRKS becomes FLNGWRKS.EXE, spelled so).
// Nothing for a name that has its extension already. Raises error::kBadFileName
// when the completed name would be longer than a program's name may be.
std::optional<DosName> CompleteProgramName(const DosName& name);

}  // namespace setupcnv
