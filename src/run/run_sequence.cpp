#include "run/run_sequence.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "config/data_dir.h"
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
constexpr int kDefaultRecordLength = -1;  // a text file has no records of its own
constexpr std::string_view kTitle =
    "   Furlongworks              SETUP.TXT to RACESETUP Conversion ";
constexpr std::string_view kPrompt = "Enter name of file to convert ( SETUP.TXT is default ) ";
constexpr std::string_view kInputField = "[             ]";
constexpr std::string_view kDefaultSetupFile = "SETUP.TXT";
constexpr std::string_view kRaceNumberCaption = " Race# ";

// Where the run writes; rows and columns count from 1.
constexpr std::int16_t kTitleRow = 1;
constexpr std::int16_t kTitleColumn = 1;
constexpr std::int16_t kPromptRow = 8;
constexpr std::int16_t kPromptColumn = 12;
constexpr std::int16_t kInputFieldRow = 9;
constexpr std::int16_t kInputFieldColumn = 33;
constexpr std::int16_t kTypingColumn = kInputFieldColumn + 1;  // just inside the bracket
constexpr std::int16_t kProgressRow = 10;
constexpr std::int16_t kProgressColumn = 15;
constexpr std::int16_t kCursorShown = 1;

struct Colours {
  std::int16_t fore;
  std::int16_t back;
};
constexpr Colours kBackdropColours{colour::kLightRed, colour::kBlue};
constexpr Colours kTitleColours{colour::kYellow, colour::kRed};
constexpr Colours kPromptColours{colour::kLightGreen, colour::kCyan};
constexpr Colours kInputFieldColours{colour::kDarkGrey, colour::kBlack};
constexpr Colours kTypingColours{colour::kYellow, colour::kBlack};
constexpr Colours kProgressColours{colour::kYellow, colour::kCyan};

// The window round the prompt: yellow on cyan over rows 5-15 and columns
// 10-71, its shadow in column 72 and row 16, a black and white frame.
constexpr std::int16_t kBlackAndWhiteFrame = 1;
constexpr WindowVariables kPromptWindow{
    .fill_fore = colour::kYellow,
    .fill_back = colour::kCyan,
    .spare = 0,
    .box = {.top = 5, .left = 10, .bottom = 15, .right = 72},
    .text_fore = colour::kYellow,
    .text_back = colour::kCyan,
    .frame_style = kBlackAndWhiteFrame,
};

// Everything the run keeps from start to end.
struct RunState {
  ConfigRecord config;
  std::string data_dir;
  std::int32_t setup_count = 0;
  RaceSetupRecord record;
  std::string setup_file_name;
  std::string setup_line;
  WindowVariables window = kPromptWindow;  // the variables the drawing works on
};

void SetColours(Console& console, Colours colours) {
  console.SetColours(colours.fore, colours.back);
}

void PaintTitleBar(Console& console) {
  console.ClearScreen();
  SetColours(console, kBackdropColours);
  console.ClearScreen();
  SetColours(console, kTitleColours);
  // The clear left the cursor at the start of the title row: this paints it.
  console.WriteLine(console.RepeatChar(kColumns, ' '));
  console.MoveCursor(kTitleRow, kTitleColumn);
  console.WriteLine(kTitle);
  console.SetColours(std::nullopt, kBackdropColours.back);
}

void AskForSetupFile(Console& console, RunState& run) {
  SetColours(console, kPromptColours);
  console.MoveCursor(kPromptRow, kPromptColumn);
  console.WriteLine(kPrompt);
  SetColours(console, kInputFieldColours);
  console.MoveCursor(kInputFieldRow, kInputFieldColumn);
  console.WriteLine(kInputField);
  SetColours(console, kTypingColours);
  console.MoveCursor(kInputFieldRow, kTypingColumn, kCursorShown);
  run.setup_file_name = console.InputLine();
  if (run.setup_file_name.empty()) run.setup_file_name = kDefaultSetupFile;
}

void ShowProgress(Console& console, std::string_view line) {
  SetColours(console, kProgressColours);
  console.MoveCursor(kProgressRow, kProgressColumn);
  console.WriteText(kRaceLabelColumns.In(line));
  console.WriteText(kRaceNumberCaption);
  console.WriteLine(kRaceNumberColumns.In(line));
}

// The records go in as one block under racesetu.fil's lock, which is held
// from the first record until they are on the disk, and no longer.
void ConvertSetupFile(Console& console, FileTable& files, RunState& run) {
  AppendSession append(files, run.setup_count);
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
    append.Append(run.record);
  } while (!files.AtEndOfFile(kSetupFile));
  append.Finish();
}

}  // namespace

void RunSequence(Console& console, FileTable& files, std::string& created_config) {
  RunState run;
  PaintTitleBar(console);
  if (ConfigFileMissing()) created_config = ConfigHostPath();
  ReadConfig(files, run.config, run.data_dir);
  run.setup_count = CountSetupRecords(files);
  DrawWindow(console, run.window);
  AskForSetupFile(console, run);
  files.OpenFile(run.setup_file_name, kSetupFile, kDefaultRecordLength, FileMode::kTextInput);
  console.MoveCursor(kInputFieldRow, kTypingColumn);
  console.WriteText(run.setup_file_name);
  ConvertSetupFile(console, files, run);
  files.CloseFiles();
  console.ClearScreen();
}

}  // namespace setupcnv
