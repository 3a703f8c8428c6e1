#pragma once
// Whole writes to a file descriptor, for the terminal and for the reports
// the process leaves on its standard output and error.

#include <string_view>

namespace setupcnv {

// Writes all of `bytes` to `fd`, retrying short and interrupted writes. False
// once the descriptor takes no more (closed, gone, full). Calls write() alone,
// so a signal handler may use it.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace setupcnv
