#pragma once
// An 8.3 name for a name that the prompt refuses: what the file could be
// called so that a run takes it.

#include <optional>
#include <string>
#include <string_view>

namespace setupcnv {

// `typed` with its last component made an 8.3 name: the part before its last
// dot cut to 8 characters, the part after it to 3, every character the name
// rules refuse there turned into '_', in upper case. Nothing when the result
// is refused too (its directory part is at fault) or no name is left.
std::optional<std::string> SuggestedName(std::string_view typed);

}  // namespace setupcnv
