// ParseDosName on any name: it raises only the name errors; what it gives is
// in the normalised form and normalises to itself; letter case and the kind
// of separator never change the outcome.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "fuzz_check.h"
#include "support/raised_error.h"

namespace setupcnv {
namespace {

// Fourteen components that grow from one letter to fourteen, 121 characters in all. That is close
// to the 129 checked on counted_length below, and the components from nine letters up are too long
// for 8.3.
constexpr char kDeepDirectory[] =
    "C:\\a\\bb\\ccc\\dddd\\eeeee\\ffffff\\ggggggg\\hhhhhhhh\\iiiiiiiii\\jjjjjjjjjj\\kkkkkkkkkkk"
    "\\llllllllllll\\mmmmmmmmmmmmm\\nnnnnnnnnnnnnn";

// Current-directory texts as the host gives them: the root, names that keep
// the rules and names that do not (long, lower case, dotted, forbidden characters).
constexpr std::optional<std::string_view> kCurrentDirectories[] = {
    std::nullopt,
    "C:\\",
    "C:\\RACING",
    "C:\\home\\al",
    "C:\\DATA\\95",
    "C:\\home\\al\\.racing",
    "C:\\home\\al\\furlong works",
    "C:\\srv\\races+results;old",
    kDeepDirectory,
};

// A normalised text with error 0, or an empty text with the error raised. Equality compares both
// members, so two spellings of a name must also fail with the same error.
struct Outcome {
  std::string text;
  int error = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// When NormaliseName raises, the assignment never happens and the text stays empty, which matches
// the Outcome built for a failed parse.
Outcome Normalise(std::string_view name, std::optional<std::string_view> current_directory) {
  Outcome outcome;
  outcome.error =
      testing::RaisedError([&] { outcome.text = NormaliseName(name, current_directory); });
  return outcome;
}

std::string WithBackslashes(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Changes A-Z alone, whatever the locale, so bytes of 128 and up reach the parser as they were.
std::string LowerCase(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The cast keeps bytes of 128 and up from counting as control characters where char is signed.
// Dots and wildcards are not listed here because CheckRuledComponent tests them separately.
bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 32 ||
         std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

// A component that the rules made: 8.3 at most, one dot at most, no
// forbidden character and no lower-case letter.
void CheckRuledComponent(const DosComponent& component, bool last) {
  const std::string& name = component.name;
  const std::size_t dot = name.find('.');
  // The npos test must come first, since npos + 1 wraps to 0. For AB.TXT the dot is at 2, so the
  // name part is 2 long and the extension 6 - 2 - 1 = 3.
  FUZZ_CHECK(dot == std::string::npos || name.find('.', dot + 1) == std::string::npos,
             "two dots in %s", name.c_str());
  FUZZ_CHECK(dot != 0, "leading dot in %s", name.c_str());
  FUZZ_CHECK((dot == std::string::npos ? name.size() : dot) <= 8, "name part of %s", name.c_str());
  FUZZ_CHECK(dot == std::string::npos || name.size() - dot - 1 <= 3, "extension of %s",
             name.c_str());
  for (char c : name) {
    FUZZ_CHECK(!IsForbidden(c) && !(c >= 'a' && c <= 'z'), "character %d in %s", c, name.c_str());
  }
  FUZZ_CHECK(UpperCase(component.spelling) == name, "spelling %s of %s", component.spelling.c_str(),
             name.c_str());
  // Wildcards are refused in the last component only; an earlier one may hold them without failing
  // here.
  if (last) {
    FUZZ_CHECK(name.find_first_of("*?") == std::string::npos, "wildcard in %s", name.c_str());
  }
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  FuzzedDataProvider input(data, size);
  const auto current_directory = input.PickValueInArray(kCurrentDirectories);
  const std::string name = input.ConsumeRemainingBytesAsString();

  std::optional<DosName> parsed;
  const int error = testing::RaisedError([&] { parsed = ParseDosName(name, current_directory); });
  // ParseDosName's result in the form Normalise returns, so the comparisons below also hold
  // NormaliseName to the same text and error.
  const Outcome outcome = parsed ? Outcome{parsed->text} : Outcome{"", error};

  FUZZ_CHECK(Normalise(WithBackslashes(name), current_directory) == outcome, "separators");
  FUZZ_CHECK(Normalise(UpperCase(name), current_directory) == outcome, "upper case");
  FUZZ_CHECK(Normalise(LowerCase(name), current_directory) == outcome, "lower case");
  if (!parsed) {
    // An error of 0 fails here too, so a name without a result must have raised one of these
    // three.
    FUZZ_CHECK(error == error::kBadFileNameOrNumber || error == error::kBadFileName ||
                   error == error::kDeviceUnavailable,
               "error %d", error);
    return 0;
  }

  const DosName& dos = *parsed;
  FUZZ_CHECK(dos.counted_length <= 129, "%zu characters", dos.counted_length);
  FUZZ_CHECK(!dos.components.empty(), "no component");
  std::string joined = "C:";
  for (std::size_t i = 0; i < dos.components.size(); ++i) {
    joined += '\\' + dos.components[i].name;
    if (i >= dos.working_components && !dos.components[i].name.empty())
      CheckRuledComponent(dos.components[i], i + 1 == dos.components.size());
  }
  FUZZ_CHECK(joined == dos.text, "components do not make %s", dos.text.c_str());
  FUZZ_CHECK(dos.working_components <= dos.components.size(), "working components");

  // Comparing whole outcomes means the second pass must raise nothing as well as give the same
  // text.
  const Outcome again = Normalise(dos.text, current_directory);
  FUZZ_CHECK(again == outcome, "%s normalises to %s (error %d)", dos.text.c_str(),
             again.text.c_str(), again.error);
  return 0;
}
