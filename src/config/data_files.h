#pragma once
// The file numbers this program gives the suite's files, and the data file set
// opened in the data directory, in the order it is opened.

#include <array>
#include <string_view>

namespace setupcnv {

namespace file_number {
inline constexpr int kRaceLine = 1;
inline constexpr int kNamesIndex = 2;
inline constexpr int kRaceSetup = 3;
inline constexpr int kConfig = 8;
}  // namespace file_number

// racesetu.fil holds RaceSetupRecords of this length.
inline constexpr int kRaceSetupRecordLength = 253;

struct DataFile {
  int number;
  std::string_view name;  // joined straight onto DataDir
  int record_length;
};

inline constexpr std::array<DataFile, 3> kDataFileSet = {{
    {file_number::kRaceLine, "raceline.fil", 2},
    {file_number::kNamesIndex, "names.idx", 2},
    {file_number::kRaceSetup, "racesetu.fil", kRaceSetupRecordLength},
}};

}  // namespace setupcnv
