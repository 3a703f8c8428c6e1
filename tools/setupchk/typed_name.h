#pragma once
// setupchk's argument typed at the run's prompt: each byte a key for the
// prompt's own line editor, so that a name too long for it is cut, and a Tab,
// a Backspace, an Esc or a Ctrl+U does there what it does at the prompt.

#include <optional>
#include <string>
#include <string_view>

namespace setupcnv {

// The line the prompt would take; none when a Ctrl+C among the keys would
// break the run off at the prompt.
std::optional<std::string> TypedAtPrompt(std::string_view keys);

}  // namespace setupcnv
