#pragma once
// Text from a file or a user, shown inside a message: in double quotes, with a
// quote, control bytes and bytes from 0x80 up written as escapes (\", \x01),
// so a message never garbles a terminal and shows what an eye would miss. A
// backslash stays as it is, since DOS names are full of them.

#include <string>
#include <string_view>

namespace setupcnv {

std::string QuotedText(std::string_view bytes);

}  // namespace setupcnv
