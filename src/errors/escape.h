#pragma once
// Text from a file, a user or the host, shown inside a message so that it can
// never drive a terminal and shows what an eye would miss. Inside quotes a
// backslash always starts an escape, so a DOS name's separators are doubled
// there: "\\x\\raceline.fil" can never be read as holding a carriage return.
//
// The code that builds a message escapes each part it takes in, once, by the
// style that fits what the part is; nothing escapes a finished message again.

#include <string>
#include <string_view>

namespace setupcnv {

enum class EscapeStyle {
  // Bytes that are text in no character set the output knows, such as a
  // record's raw fields: every byte outside printable ASCII as \xNN, and a
  // backslash doubled.
  kBytes,
  // The same in double quotes, with a quote escaped too: a setup line's
  // columns or a configured directory, in a message ("-%", "\x1B]0;x\x07").
  kQuotedBytes,
  // Text in the host's encoding, without quotes: as kBytes, but where the
  // output is UTF-8 a character written in valid UTF-8 stays as it is, but for
  // the C1 controls (U+0080 to U+009F), which a terminal acts on.
  kText,
  // A name (a host path, a file name as given): as it is when every character
  // is printable in the output's encoding and it holds no quote or backslash
  // and no space at either end, as `ls` shows names; otherwise as kText in
  // double quotes, with a quote escaped.
  kName,
};

// What the output reads: plain ASCII, or UTF-8.
enum class OutputCharset { kAscii, kUtf8 };

// The output's character set as the locale names it (LocaleIsUtf8).
OutputCharset LocaleCharset();

std::string Escape(std::string_view bytes, EscapeStyle style,
                   OutputCharset charset = LocaleCharset());

}  // namespace setupcnv
