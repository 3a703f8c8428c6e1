#pragma once
// The terminal's control strings, named as terminfo names them, read once from
// terminfo or taken from the built-in ANSI/xterm set when the terminal has no
// usable entry. An empty string is a capability the terminal lacks. One table
// (terminal_capabilities.cpp) gives each member its terminfo name and its
// ANSI form.

#include <optional>
#include <string>
#include <vector>

#include "screen/terminal/key_table.h"

namespace setupcnv {

struct TerminalCapabilities {
  // Cursor movement.
  std::string cup, hpa, cuf, cuf1, cub, cub1, cud1, cr, home, clear;
  // Attributes and colours.
  std::string sgr0, bold, blink, setaf, setab;
  int colors = 0;
  // Cursor visibility and shape; the shape through the Ss and Se extension
  // capabilities (DECSCUSR), where the terminal has them.
  std::string civis, cnorm, cvvis, set_cursor_style, reset_cursor_style;
  // Line drawing.
  std::string smacs, rmacs, acsc, enacs;
  // Keypad transmit mode, bell.
  std::string smkx, rmkx, bel;
  bool am = true;                             // writing the last column wraps...
  bool xenl = true;                           // ...but only when the next character comes
  int terminfo_lines = 0, terminfo_cols = 0;  // the size when the terminal cannot tell it
  std::vector<KeyString> keys;

  // Plain ANSI with xterm's 16 colours, for a terminal terminfo does not know.
  static TerminalCapabilities Ansi();
  // The terminfo entry for `term` (nullptr: $TERM), set up on `fd`; nullopt
  // when there is none or it cannot address the cursor.
  static std::optional<TerminalCapabilities> FromTerminfo(const char* term, int fd);

  // A parameterised capability with its arguments filled in.
  static std::string Format(const std::string& capability, int first, int second = 0);
};

}  // namespace setupcnv
