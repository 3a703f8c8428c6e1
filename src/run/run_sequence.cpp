#include "run/run_sequence.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "config/data_dir.h"
#include "engine/run_engine.h"
#include "record/setup_line.h"
#include "screen/window.h"

namespace setupcnv {
namespace {

constexpr std::string_view kTitle =
    "   Furlongworks              SETUP.TXT to RACESETUP Conversion ";
constexpr std::string_view kPrompt = "Enter name of file to convert ( SETUP.TXT is default ) ";
constexpr std::string_view kInputField = "[             ]";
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

// Once a line: the console holds it back until the screen is next drawn.
void ShowProgress(Console& console, std::string_view line) {
  console.WriteLineAt(
      {kProgressRow, kProgressColumn}, kProgressColours.fore, kProgressColours.back,
      {kRaceLabelColumns.In(line), kRaceNumberCaption, kRaceNumberColumns.In(line)});
}

// The run as the person at the screen sees it: each stage drawn as it comes.
class ScreenRun final : public RunObserver {
 public:
  ScreenRun(Console& console, std::string& created_config)
      : console_(console),
        created_config_(created_config),
        draws_progress_(console.has_display()) {}

  void Starting() override {
    PaintTitleBar(console_);
    if (ConfigFileMissing()) created_config_ = ConfigHostPath();
  }
  void DataFilesOpened(const RaceSetupFacts& /*race_setup*/) override {
    DrawWindow(console_, window_);
  }

  std::string AskSetupFileName() override {
    SetColours(console_, kPromptColours);
    console_.MoveCursor(kPromptRow, kPromptColumn);
    console_.WriteLine(kPrompt);
    SetColours(console_, kInputFieldColours);
    console_.MoveCursor(kInputFieldRow, kInputFieldColumn);
    console_.WriteLine(kInputField);
    SetColours(console_, kTypingColours);
    console_.MoveCursor(kInputFieldRow, kTypingColumn, kCursorShown);
    return console_.InputLine();
  }

  void SetupFileOpened(std::string_view name,
                       std::optional<std::int64_t> /*regular_size*/) override {
    console_.MoveCursor(kInputFieldRow, kTypingColumn);
    console_.WriteText(name);
  }

  // Without a display nothing after this reads the progress line back (an
  // error clears the screen first), so a headless run does not draw it: that
  // is most of the screen's cost a line.
  void LineRead(std::int64_t /*line_number*/, std::string_view line) override {
    if (draws_progress_) ShowProgress(console_, line);
  }

  void Finished() override { console_.ClearScreen(); }

 private:
  Console& console_;
  std::string& created_config_;
  bool draws_progress_;
  WindowVariables window_ = kPromptWindow;  // the variables the drawing works on
};

}  // namespace

void RunSequence(Console& console, FileTable& files, std::string& created_config) {
  ScreenRun screen(console, created_config);
  RunEngine(files, screen).Run();
}

}  // namespace setupcnv
