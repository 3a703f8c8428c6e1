#include "run/run_sequence.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "config/read_config.h"
#include "errors/error_scope.h"
#include "record/append_setup_record.h"
#include "record/convert_setup_line.h"
#include "record/setup_line.h"
#include "record/setup_record.h"
#include "record/setup_where.h"
#include "screen/window.h"

namespace setupcnv {
namespace {

constexpr int kSetupFile = 10;
constexpr std::string_view kTitle =
    "   Furlongworks              SETUP.TXT to RACESETUP Conversion ";
constexpr std::string_view kPrompt = "Enter name of file to convert ( SETUP.TXT is default ) ";
constexpr std::string_view kInputField = "[             ]";
constexpr std::string_view kDefaultSetupFile = "SETUP.TXT";

// Everything the run keeps from start to end.
struct RunState {
  ConfigRecord config;
  std::string data_dir;
  std::int32_t setup_count = 0;
  RaceSetupRecord record;
  std::string setup_file_name;
  std::string setup_line;
  // The window, in the variables the drawing works on.
  std::int16_t fill_fore = 14, fill_back = 3, spare = 0, top = 5, left = 10, bottom = 15,
               right = 72, text_fore = 14, text_back = 3, frame_style = 1;
};

void PaintTitleBar(Console& console) {
  console.ClearScreen();
  console.SetColours(12, 1);
  console.ClearScreen();
  console.SetColours(14, 4);
  console.WriteLine(console.RepeatChar(80, 32));
  console.MoveCursor(1, 1);
  console.WriteLine(kTitle);
  console.SetColours(std::nullopt, 1);
}

void AskForSetupFile(Console& console, RunState& run) {
  console.SetColours(10, 3);
  console.MoveCursor(8, 12);
  console.WriteLine(kPrompt);
  console.SetColours(8, 0);
  console.MoveCursor(9, 33);
  console.WriteLine(kInputField);
  console.SetColours(14, 0);
  console.MoveCursor(9, 34, 1);
  run.setup_file_name = console.InputLine();
  if (run.setup_file_name.empty()) run.setup_file_name = kDefaultSetupFile;
}

void ShowProgress(Console& console, std::string_view line) {
  console.SetColours(14, 3);
  console.MoveCursor(10, 15);
  console.WriteText(kRaceLabelColumns.In(line));
  console.WriteText(" Race# ");
  console.WriteLine(kRaceNumberColumns.In(line));
}

void ConvertSetupFile(Console& console, FileTable& files, RunState& run) {
  std::int64_t line_number = 0;
  do {
    ++line_number;
    {
      // An error in reading or converting a line names it; the record's write names its file.
      ErrorScope line([&] { return SetupLineWhere(run.setup_file_name, line_number); });
      files.ReadLine(kSetupFile, run.setup_line);
      ShowProgress(console, run.setup_line);
      ConvertSetupLine(run.setup_line, run.config, run.record);
    }
    AppendSetupRecord(files, run.setup_count, run.record);
  } while (files.AtEndOfFile(kSetupFile) == 0);
}

void OpenSetupFile(FileTable& files, const RunState& run) {
  // A name the rules refuse has no host path to show; the typed name says which it was.
  ErrorScope name([&] { return run.setup_file_name; });
  files.OpenFile(run.setup_file_name, kSetupFile, -1, file_mode::kTextInput);
}

}  // namespace

void RunSequence(Console& console, FileTable& files) {
  RunState run;
  PaintTitleBar(console);
  ReadConfig(files, run.config, run.data_dir, run.setup_count);
  DrawWindow(console, run.fill_fore, run.fill_back, run.spare, run.top, run.left, run.bottom,
             run.right, run.text_fore, run.text_back, run.frame_style);
  AskForSetupFile(console, run);
  OpenSetupFile(files, run);
  console.MoveCursor(9, 34);
  console.WriteText(run.setup_file_name);
  ConvertSetupFile(console, files, run);
  files.CloseFiles();
  console.ClearScreen();
}

}  // namespace setupcnv
