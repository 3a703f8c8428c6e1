#pragma once
// Text from a file, a user or the host, shown inside a message so that it can
// never drive a terminal and shows what an eye would miss. Inside quotes a
// backslash always starts an escape, so a DOS name's separators are doubled
// there: "\\x\\raceline.fil" can never be read as holding a carriage return.

#include <string>
#include <string_view>

namespace setupcnv {

// In double quotes, with a quote and a backslash escaped (\", \\), and control
// bytes and bytes from 0x80 up (C0, DEL, C1 and whatever a code page makes of
// the rest) written as \xNN: "\x1B]0;x\x07".
std::string QuotedText(std::string_view bytes);

// QuotedText's escapes without its quotes, so a quote stays as it is: for
// bytes that are not text in any character set, such as a record's raw fields,
// and for a name in a message of the form "tool: NAME: reason".
std::string EscapedBytes(std::string_view bytes);

// A name (a host path, a file name as typed) as a message shows it: as it is
// when it is plain, printable ASCII with no quote or backslash and no space at
// either end; otherwise as QuotedText.
std::string ShownName(std::string_view name);

// `text` with every byte that is not printable ASCII written as \xNN and the
// rest as it is: for a message built of parts that show themselves already,
// so that no byte can reach the terminal raw whatever a part forgot.
std::string EscapedControls(std::string_view text);

}  // namespace setupcnv
