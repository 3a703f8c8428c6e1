#include "screen/terminal/terminal_capabilities.h"

#include <term.h>

#include <string_view>

namespace setupcnv {
namespace {

// Padding ($<5>) was for serial lines; sent literally it would show as text.
std::string WithoutPadding(std::string_view capability) {
  std::string bytes;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i, 2) == "$<") {
      std::size_t end = capability.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    bytes += capability[i];
  }
  return bytes;
}

// Each capability the program uses: its terminfo name, where it is kept, and
// what plain ANSI with xterm's 16 colours sends for it (nullptr: nothing, the
// terminal is taken to lack it).
using Caps = TerminalCapabilities;
struct StringCapability {
  const char* name;
  std::string Caps::*member;
  const char* ansi;
};
constexpr StringCapability kStringCapabilities[] = {
    // Cursor movement.
    {"cup", &Caps::cup, "\x1b[%i%p1%d;%p2%dH"},
    {"hpa", &Caps::hpa, "\x1b[%i%p1%dG"},
    {"cuf", &Caps::cuf, "\x1b[%p1%dC"},
    {"cuf1", &Caps::cuf1, "\x1b[C"},
    {"cub", &Caps::cub, "\x1b[%p1%dD"},
    {"cub1", &Caps::cub1, "\b"},
    {"cud1", &Caps::cud1, "\n"},
    {"cr", &Caps::cr, "\r"},
    {"home", &Caps::home, "\x1b[H"},
    {"clear", &Caps::clear, "\x1b[H\x1b[2J"},
    // Attributes and colours.
    {"sgr0", &Caps::sgr0, "\x1b[0m"},
    {"bold", &Caps::bold, "\x1b[1m"},
    {"blink", &Caps::blink, "\x1b[5m"},
    {"setaf", &Caps::setaf, "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m"},
    {"setab", &Caps::setab, "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m"},
    // Cursor visibility and shape.
    {"civis", &Caps::civis, "\x1b[?25l"},
    {"cnorm", &Caps::cnorm, "\x1b[?25h"},
    {"cvvis", &Caps::cvvis, nullptr},
    {"Ss", &Caps::set_cursor_style, nullptr},
    {"Se", &Caps::reset_cursor_style, nullptr},
    // Line drawing.
    {"smacs", &Caps::smacs, "\x1b(0"},
    {"rmacs", &Caps::rmacs, "\x1b(B"},
    {"acsc", &Caps::acsc, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"enacs", &Caps::enacs, nullptr},
    // Keypad transmit mode, bell.
    {"smkx", &Caps::smkx, "\x1b[?1h\x1b="},
    {"rmkx", &Caps::rmkx, "\x1b[?1l\x1b>"},
    {"bel", &Caps::bel, "\a"},
};
struct NumberCapability {
  const char* name;
  int Caps::*member;
  int ansi;
};
constexpr NumberCapability kNumberCapabilities[] = {
    {"colors", &Caps::colors, 16},
    {"lines", &Caps::terminfo_lines, 0},
    {"cols", &Caps::terminfo_cols, 0},
};
struct FlagCapability {
  const char* name;
  bool Caps::*member;
  bool ansi;
};
constexpr FlagCapability kFlagCapabilities[] = {
    {"am", &Caps::am, true},
    {"xenl", &Caps::xenl, true},
};

// tigetstr answers NULL for an absent capability and (char*)-1 for a name
// that is not a string capability.
std::string ReadString(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(value);
}

// The capabilities of the terminal setupterm has just loaded.
TerminalCapabilities Read() {
  TerminalCapabilities caps;
  for (const StringCapability& row : kStringCapabilities) caps.*row.member = ReadString(row.name);
  for (const NumberCapability& row : kNumberCapabilities) {
    int value = tigetnum(row.name);
    caps.*row.member = value < 0 ? 0 : value;
  }
  for (const FlagCapability& row : kFlagCapabilities) caps.*row.member = tigetflag(row.name) > 0;
  // Colours need both halves, and so does line drawing.
  if (caps.setaf.empty() || caps.setab.empty()) caps.colors = 0;
  if (caps.smacs.empty() || caps.rmacs.empty()) caps.acsc.clear();
  for (const TerminfoKey& key : TerminfoKeys()) {
    std::string bytes = ReadString(key.name);
    if (!bytes.empty()) caps.keys.push_back({bytes, key.key});
  }
  return caps;
}

}  // namespace

TerminalCapabilities TerminalCapabilities::Ansi() {
  TerminalCapabilities ansi;
  for (const StringCapability& row : kStringCapabilities) {
    if (row.ansi != nullptr) ansi.*row.member = row.ansi;
  }
  for (const NumberCapability& row : kNumberCapabilities) ansi.*row.member = row.ansi;
  for (const FlagCapability& row : kFlagCapabilities) ansi.*row.member = row.ansi;
  return ansi;
}

std::optional<TerminalCapabilities> TerminalCapabilities::FromTerminfo(const char* term, int fd) {
  int error = 0;
  if (setupterm(term, fd, &error) != 0 || error != 1) return std::nullopt;
  TerminalCapabilities caps = Read();
  del_curterm(cur_term);                      // everything needed is copied out
  if (caps.cup.empty()) return std::nullopt;  // a terminal that cannot do a full screen
  return caps;
}

std::string TerminalCapabilities::Format(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* formatted = tiparm(capability.c_str(), first, second);
  return formatted == nullptr ? std::string() : std::string(formatted);
}

}  // namespace setupcnv
