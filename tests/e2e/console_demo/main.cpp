// console_demo OUTPUT_FILE: paints a screen through the console, reads one
// line at row 9, column 34 in yellow on black as the real program does, gives
// the terminal back and writes the line to OUTPUT_FILE as hexadecimal bytes.
// Exit code 0, or 3 after a break request (Ctrl+C) at the prompt.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "screen/console.h"
#include "screen/terminal/terminal_device.h"

namespace setupcnv {
namespace {

constexpr int kBreakExitCode = 3;

void Paint(Console& console) {
  console.SetColours(7, 0);
  console.ClearScreen();
  console.SetColours(15, 1);
  console.WriteText(console.RepeatChar(kColumns, 32));
  console.MoveCursor(1, 30);
  console.WriteText("Console demonstration");

  // A box with a blinking light red star inside.
  console.SetColours(10, 0);
  console.MoveCursor(3, 5);
  console.WriteText(console.CharText(218) + console.RepeatChar(8, 196) + console.CharText(191));
  console.MoveCursor(4, 5);
  console.WriteText(console.CharText(179) + console.RepeatChar(8, 32) + console.CharText(179));
  console.MoveCursor(5, 5);
  console.WriteText(console.CharText(192) + console.RepeatChar(8, 196) + console.CharText(217));
  console.SetColours(28, 0);
  console.MoveCursor(4, 9);
  console.WriteText("*");

  // The sixteen foregrounds, each on a background it shows against.
  console.MoveCursor(7, 5);
  for (int colour = 0; colour < 16; ++colour) {
    console.SetColours(colour, colour == 0 ? 7 : 0);
    console.WriteText(std::string(1, "0123456789ABCDEF"[colour]));
  }

  console.SetColours(7, 0);
  console.MoveCursor(9, 20);
  console.WriteText("Type a line:");
  console.MoveCursor(9, 34);
  console.SetColours(14, 0);
}

int Run(const char* output_path) {
  // The demo ends by a signal as setupcnv does: by the signal itself.
  auto device = OpenTerminalDevice([](int signal) {
    raise(signal);
    _exit(128 + signal);
  });
  Console console(*device);
  Paint(console);
  std::string line;
  try {
    line = console.InputLine();
  } catch (const BreakRequest&) {
    device->Release(ConsoleDevice::ReleaseMode::kExit);
    return kBreakExitCode;
  }
  device->Release(ConsoleDevice::ReleaseMode::kExit);
  std::FILE* output = std::fopen(output_path, "w");
  if (output == nullptr) return 1;
  for (char c : line) std::fprintf(output, "%02X", static_cast<unsigned char>(c));
  std::fprintf(output, "\n");
  return std::fclose(output) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace setupcnv

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: console_demo OUTPUT_FILE\n");
    return 2;
  }
  return setupcnv::Run(argv[1]);
}
