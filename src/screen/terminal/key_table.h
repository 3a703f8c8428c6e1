#pragma once
// The byte strings terminals send for keys, and the PC keys they stand for.

#include <span>
#include <string>
#include <vector>

#include "screen/key.h"

namespace setupcnv {

struct KeyString {
  std::string bytes;
  Key key;
};

// terminfo's key capabilities, by name, with the key each one means.
struct TerminfoKey {
  const char* name;
  Key key;
};
std::span<const TerminfoKey> TerminfoKeys();

// What xterm, tmux, screen, rxvt and the Linux console send, modifier variants
// included: their terminfo entries list only some of it.
std::vector<KeyString> XtermKeyStrings();

}  // namespace setupcnv
