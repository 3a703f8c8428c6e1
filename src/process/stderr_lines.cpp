/*
 * Sends a line straight to standard error or gathers it in the process's held_lines, depending on
 * has_display; WriteHeldLines writes the gathered text in one call, which must follow the device's
 * release.
 */
#include "process/stderr_lines.h"

#include <unistd.h>

#include "errors/escape.h"
#include "screen/write_all.h"

namespace setupcnv {

void TellOnStandardError(Process& process, std::string_view line) {
  if (line.empty()) return;
  if (process.device.has_display()) {
    process.held_lines.append(line).append("\n");
    return;
  }
  std::string whole(line);
  whole += '\n';
  WriteAll(STDERR_FILENO, whole);
}

void WriteHeldLines(Process& process, ConsoleDevice::ReleaseMode release) {
  if (process.held_lines.empty()) return;
  if (release == ConsoleDevice::ReleaseMode::kHandOff && isatty(STDERR_FILENO)) return;
  // As far as it goes: a standard error that takes nothing has nowhere else to go.
  WriteAll(STDERR_FILENO, process.held_lines);
  // Once written the text is dropped, so a second call has nothing to repeat.
  process.held_lines.clear();
}

std::string NoSuiteLine(std::string_view created_config) {
  std::string_view directory = ".";
  // A slash at 0 is kept, so "/fwconfig.sys" gives "/"; "a/fwconfig.sys" gives "a", and a bare
  // name leaves ".".
  if (const std::size_t slash = created_config.rfind('/'); slash != std::string_view::npos)
    directory = created_config.substr(0, slash == 0 ? 1 : slash);
  std::string line = "setupcnv: ";
  line.append(Escape(directory, EscapeStyle::kName));
  line.append(" holds no fwconfig.sys (created empty) and no flngwrks: ");
  line.append("start setupcnv in the suite's directory");
  return line;
}

}  // namespace setupcnv
