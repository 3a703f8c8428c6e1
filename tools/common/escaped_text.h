#pragma once
// Names and texts in a tool's messages and views, written so that they cannot drive the
// terminal: the bytes a terminal would act on become \xHH escapes, as QuotedText writes them,
// but without its quotes, for the "rsdump: NAME: reason" form of a message.

#include <string>
#include <string_view>

namespace setupcnv {

// For names and texts meant to be read: where the locale is UTF-8, every character written in
// valid UTF-8 stays as it is but the C1 controls (U+0080 to U+009F); otherwise, and for every
// other byte from 0x80 up, as EscapedBytes (errors/quoted_text.h). The C0 controls and DEL are
// escaped in either case.
std::string EscapedText(std::string_view bytes);

}  // namespace setupcnv
