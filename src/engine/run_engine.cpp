#include "engine/run_engine.h"

#include <optional>

#include "config/data_files.h"
#include "config/read_config.h"
#include "errors/error_scope.h"
#include "files/program_file.h"
#include "record/append_setup_record.h"
#include "record/convert_setup_line.h"
#include "record/setup_where.h"

namespace setupcnv {
namespace {

constexpr int kSetupFile = 10;
constexpr int kDefaultRecordLength = -1;  // a text file has no records of its own

}  // namespace

void RunEngine::Run() {
  observer_.Starting();
  ReadConfiguration();
  setup_file_name_ = observer_.AskSetupFileName();
  if (setup_file_name_.empty()) setup_file_name_ = kDefaultSetupFile;
  OpenSetupFile();
  std::optional<std::int64_t> regular_size;
  if (files_.IsRegularFile(kSetupFile)) regular_size = files_.FileLength(kSetupFile);
  observer_.SetupFileOpened(setup_file_name_, regular_size);
  ConvertSetupFile();
  files_.CloseFiles();
  observer_.Finished();
}

void RunEngine::ReadConfiguration() {
  std::string config_path = inputs_.config_path;
  if (inputs_.config) {
    config_ = *inputs_.config;
  } else {
    const ConfigFileFacts facts = ReadConfigRecord(files_, config_);
    observer_.ConfigRead(facts);
    config_path = facts.host_path;
  }
  OpenDataFiles(files_, config_, config_path, data_dir_);
  setup_count_ = CountSetupRecords(files_);
  observer_.DataFilesOpened({.host_path = files_.HostPath(file_number::kRaceSetup),
                             .length = files_.FileLength(file_number::kRaceSetup),
                             .setup_count = setup_count_});
}

void RunEngine::OpenSetupFile() {
  if (inputs_.setup_descriptor)
    files_.OpenTextDescriptor({.fd = *inputs_.setup_descriptor}, kSetupFile);
  else
    files_.OpenFile(setup_file_name_, kSetupFile, kDefaultRecordLength, FileMode::kTextInput);
}

void RunEngine::ConvertLine(TextReader& setup_text, std::int64_t line_number, bool& read,
                            RecordBytes record) {
  // An error in reading or converting a line names it; the record's write names its file.
  ErrorScope line([&] { return SetupLineWhere(setup_file_name_, line_number); });
  setup_line_ = setup_text.ReadLine();
  read = true;
  observer_.LineRead(line_number, setup_line_);
  ConvertSetupLine(setup_line_, config_, record);
}

// The records go in as one block under racesetu.fil's lock, which is held
// from the first record until they are on the disk, and no longer.
void RunEngine::ConvertSetupFile() {
  AppendSession append(files_, setup_count_);
  TextReader& setup_text = files_.TextInput(kSetupFile);  // open until the run's files close
  std::optional<RunError> stop;                           // kept going past it
  std::int64_t line_number = 0;
  do {
    ++line_number;
    bool read = false;
    bool converted = false;
    try {
      // Built where the append will put it, unless a line before has stopped the run.
      std::uint8_t* place = stop ? nullptr : append.NextRecordPlace();
      const RecordBytes record = place != nullptr ? RecordBytes(place, kRaceSetupRecordLength)
                                                  : RecordBytes(record_.bytes);
      ConvertLine(setup_text, line_number, read, record);
      converted = true;
      if (!stop) {
        append.Append(record);
        observer_.RecordAppended(line_number);
      }
    } catch (const RunError& error) {
      if (!observer_.KeepsGoing()) throw;
      const LineStep step = !read       ? LineStep::kRead
                            : converted ? LineStep::kAppend
                                        : LineStep::kConvert;
      const std::string_view line = read ? setup_line_ : setup_text.LineSoFar();
      observer_.LineFailed(
          {.line_number = line_number, .step = step, .line = line, .stops_run = !stop}, error);
      if (!stop) stop = error;
    }
    if (!read) break;  // the reader is left inside the line: nothing after it can be read
    observer_.LineDone(line_number, setup_line_, converted);
  } while (!setup_text.AtEnd());
  if (stop) throw RunError(*stop);
  append.Finish();
}

void CheckMainProgram() { FindRunnableProgram(kMainProgram); }

}  // namespace setupcnv
