#include "process/process_end.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "process/stderr_lines.h"

namespace setupcnv {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr auto kPauseBeforeKeyWait = std::chrono::milliseconds(250);

bool StandardOutputIsTerminal(Process& process) {
  return process.device.has_display() && isatty(STDOUT_FILENO);
}

bool Redirected() { return !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO); }

// "Hit any key to return to system": only when a person sits at the console.
void KeyPrompt(Process& process) {
  if (Redirected()) return;
  WriteToStandardOutput(process, kLineEnd);
  WriteToStandardOutput(process, "Hit any key to return to system");
  ConsoleDevice& device = process.device;
  device.Flush(process.console);  // the prompt stands on the screen during the pause
  std::this_thread::sleep_for(kPauseBeforeKeyWait);
  device.DiscardKeys();
  (void)device.WaitKey(process.console, CursorShape::kUnderline);
  device.DiscardKeys();
  WriteToStandardOutput(process, kLineEnd);
}

[[noreturn]] void Exit(Process& process, int code) {
  process.device.Release(ConsoleDevice::ReleaseMode::kExit);
  WriteHeldLines(process, ConsoleDevice::ReleaseMode::kExit);
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace

void WriteToStandardOutput(Process& process, std::string_view text) {
  if (StandardOutputIsTerminal(process))
    process.console.WriteKeepingColours(text);
  else
    WriteAll(STDOUT_FILENO, text);  // as far as it goes: there is nowhere else to report to
}

std::string FatalReport(int number, ErrorLocation where) {
  std::string_view text = ErrorText(number);
  if (text.empty()) text = "Unprintable error";
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", where.segment, where.offset);
  std::string report;
  report.append(kLineEnd).append(text).append(" in ").append("line ");
  report.append("No line number in ").append("module ").append(kModuleName);
  report.append(" at address ").append(address).append(kLineEnd);
  return report;
}

void FatalEnd(Process& process, const RunError& error) {
  WriteToStandardOutput(process, FatalReport(error.number(), error.location()));
  process.files.CloseFiles();
  KeyPrompt(process);
  Exit(process, kFatalExitCode);
}

void BreakEnd(Process& process) {
  process.device.DiscardKeys();
  WriteToStandardOutput(process, "*Break*");
  process.files.CloseFiles();
  KeyPrompt(process);
  Exit(process, kBreakExitCode);
}

void KeysExhaustedEnd(Process& process) { Exit(process, kKeysExhaustedExitCode); }

void SignalEnd(int signal) {
  raise(signal);
  // raise returns only for a signal blocked or ignored since the start: the
  // process still ends as a shell reports a death by it.
  _exit(128 + signal);
}

}  // namespace setupcnv
