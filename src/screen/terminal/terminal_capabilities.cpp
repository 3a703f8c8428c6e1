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

// tigetstr answers NULL for an absent capability and (char*)-1 for a name
// that is not a string capability.
std::string StringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(value);
}

int NumberCapability(const char* name, int fallback) {
  int value = tigetnum(name);
  return value < 0 ? fallback : value;
}

bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

// The capabilities of the terminal setupterm has just loaded.
TerminalCapabilities Read() {
  TerminalCapabilities caps;
  caps.cup = StringCapability("cup");
  caps.hpa = StringCapability("hpa");
  caps.cuf = StringCapability("cuf");
  caps.cuf1 = StringCapability("cuf1");
  caps.cub = StringCapability("cub");
  caps.cub1 = StringCapability("cub1");
  caps.cud1 = StringCapability("cud1");
  caps.cr = StringCapability("cr");
  caps.home = StringCapability("home");
  caps.clear = StringCapability("clear");
  caps.sgr0 = StringCapability("sgr0");
  caps.bold = StringCapability("bold");
  caps.blink = StringCapability("blink");
  caps.setaf = StringCapability("setaf");
  caps.setab = StringCapability("setab");
  caps.colors = caps.setaf.empty() || caps.setab.empty() ? 0 : NumberCapability("colors", 0);
  caps.civis = StringCapability("civis");
  caps.cnorm = StringCapability("cnorm");
  caps.cvvis = StringCapability("cvvis");
  caps.set_cursor_style = StringCapability("Ss");
  caps.reset_cursor_style = StringCapability("Se");
  caps.smacs = StringCapability("smacs");
  caps.rmacs = StringCapability("rmacs");
  caps.acsc = caps.smacs.empty() || caps.rmacs.empty() ? "" : StringCapability("acsc");
  caps.enacs = StringCapability("enacs");
  caps.smkx = StringCapability("smkx");
  caps.rmkx = StringCapability("rmkx");
  caps.bel = StringCapability("bel");
  caps.am = FlagCapability("am");
  caps.xenl = FlagCapability("xenl");
  caps.terminfo_lines = NumberCapability("lines", 0);
  caps.terminfo_cols = NumberCapability("cols", 0);
  for (const TerminfoKey& key : TerminfoKeys()) {
    std::string bytes = StringCapability(key.name);
    if (!bytes.empty()) caps.keys.push_back({bytes, key.key});
  }
  return caps;
}

}  // namespace

TerminalCapabilities TerminalCapabilities::Ansi() {
  TerminalCapabilities ansi;
  ansi.cup = "\x1b[%i%p1%d;%p2%dH";
  ansi.hpa = "\x1b[%i%p1%dG";
  ansi.cuf = "\x1b[%p1%dC";
  ansi.cuf1 = "\x1b[C";
  ansi.cub = "\x1b[%p1%dD";
  ansi.cub1 = "\b";
  ansi.cud1 = "\n";
  ansi.cr = "\r";
  ansi.home = "\x1b[H";
  ansi.clear = "\x1b[H\x1b[2J";
  ansi.sgr0 = "\x1b[0m";
  ansi.bold = "\x1b[1m";
  ansi.blink = "\x1b[5m";
  ansi.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  ansi.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
  ansi.colors = 16;
  ansi.civis = "\x1b[?25l";
  ansi.cnorm = "\x1b[?25h";
  ansi.smacs = "\x1b(0";
  ansi.rmacs = "\x1b(B";
  ansi.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  ansi.smkx = "\x1b[?1h\x1b=";
  ansi.rmkx = "\x1b[?1l\x1b>";
  ansi.bel = "\a";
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
