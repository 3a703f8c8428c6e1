// The engine driven by an observer that records what it is told: an observer
// that keeps going hears of every line that raises, but a run appends the
// same records and ends with the same error whichever observer drives it.

#include "engine/run_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/scratch_directory.h"

namespace setupcnv {
namespace {

using testing::InChild;
using testing::ScratchDirectory;

std::string Line(const std::string& race_number) {
  std::string line = "Arkle";
  line.resize(216, ' ');
  return line + "F070ASCOT   " + race_number + "\r\n";
}

class Recorder final : public RunObserver {
 public:
  explicit Recorder(bool keeps_going) : keeps_going_(keeps_going) {}

  std::string AskSetupFileName() override { return ""; }
  void RecordAppended(std::int64_t line_number) override {
    heard += "appended " + std::to_string(line_number) + ";";
  }
  bool KeepsGoing() const override { return keeps_going_; }
  void LineFailed(const LineFailure& failure, const RunError& error) override {
    heard += "line " + std::to_string(failure.line_number) + " error " +
             std::to_string(error.number()) + (failure.stops_run ? " stops" : "") + ";";
  }

  std::string heard;

 private:
  bool keeps_going_;
};

// What the engine told the observer, the error it ended with and the bytes
// it left in racesetu.fil, run in `dir`.
std::string RunIn(const ScratchDirectory& dir, bool keeps_going, FileEffects effects) {
  return InChild([&] {
    if (chdir(dir.path().c_str()) != 0) return std::string("no chdir");
    Recorder recorder(keeps_going);
    int raised = 0;
    {
      FileTable files(effects);
      try {
        RunEngine(files, recorder).Run();
      } catch (const RunError& error) {
        raised = error.number();
      }
    }
    struct stat status {};
    const long long length = stat("racesetu.fil", &status) == 0 ? status.st_size : -1;
    return recorder.heard + " raised " + std::to_string(raised) + ", racesetu.fil " +
           std::to_string(length);
  });
}

TEST(RunEngineTest, KeepingGoingHearsEveryFailingLineAndAppendsNothingPastTheFirst) {
  ScratchDirectory dir;
  dir.Write("fwconfig.sys", std::string(22, ' ') + std::string(84, '\0'));
  dir.Write("SETUP.TXT", Line(" 1") + Line("-%") + Line(" 3") + Line("e&"));
  struct Case {
    bool keeps_going;
    FileEffects effects;
    std::string told;
  };
  const Case cases[] = {
      {false, FileEffects::kApply, "appended 1; raised 13, racesetu.fil 253"},
      {true, FileEffects::kApply,
       "appended 1;line 2 error 13 stops;line 4 error 13; raised 13, racesetu.fil 506"},
      // Held back, the records of the run above are still all the file holds.
      {true, FileEffects::kHoldBack,
       "appended 1;line 2 error 13 stops;line 4 error 13; raised 13, racesetu.fil 506"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    EXPECT_EQ(RunIn(dir, c.keeps_going, c.effects), c.told);
  }
}

}  // namespace
}  // namespace setupcnv
