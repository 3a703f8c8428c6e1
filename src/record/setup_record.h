#pragma once
// RaceSetupRecord: one race set-up of racesetu.fil, a plain 253-byte image that
// the suite's main program reads. The layout table below is the one place that
// knows where each field lies; the converter and rsdump both work from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/data_files.h"

namespace setupcnv {

struct RaceSetupRecord {
  std::array<std::uint8_t, kRaceSetupRecordLength> bytes{};
};

enum class FieldKind {
  kText,       // fixed-width: left-justified, space-filled, never terminated
  kInt16,      // signed, little-endian
  kZeroBytes,  // never written, so always zero
};

struct RecordField {
  std::string_view name;
  int offset;
  int width;
  FieldKind kind;
};

// In record order; SetupField indexes this table.
enum class SetupField {
  kRaceLabel,
  kLineCode1,
  kLineCode2,
  kConfigCode,
  kName1,
  kName2,
  kName3,
  kName4,
  kName5,
  kName6,
  kName7,
  kName8,
  kName9,
  kNameMarks,
  kZeroFill1,
  kRaceNumber,
  kZeroWord,
  kSetupStamp,
  kZeroFill2,
};

inline constexpr int kNameCount = 9;

inline constexpr std::array<RecordField, 19> kRaceSetupLayout = {{
    {"RaceLabel", 0, 10, FieldKind::kText},
    {"LineCode1", 10, 2, FieldKind::kText},
    {"LineCode2", 12, 2, FieldKind::kText},
    {"ConfigCode", 14, 2, FieldKind::kText},
    {"Name1", 16, 20, FieldKind::kText},
    {"Name2", 36, 20, FieldKind::kText},
    {"Name3", 56, 20, FieldKind::kText},
    {"Name4", 76, 20, FieldKind::kText},
    {"Name5", 96, 20, FieldKind::kText},
    {"Name6", 116, 20, FieldKind::kText},
    {"Name7", 136, 20, FieldKind::kText},
    {"Name8", 156, 20, FieldKind::kText},
    {"Name9", 176, 20, FieldKind::kText},
    // Nine one-byte marks, one per name; this program always leaves them blank.
    {"NameMarks", 196, 9, FieldKind::kText},
    {"ZeroFill1", 205, 30, FieldKind::kZeroBytes},
    {"RaceNumber", 235, 2, FieldKind::kInt16},
    {"ZeroWord", 237, 2, FieldKind::kInt16},
    {"SetupStamp", 239, 2, FieldKind::kInt16},
    {"ZeroFill2", 241, 12, FieldKind::kZeroBytes},
}};

constexpr const RecordField& LayoutOf(SetupField field) {
  return kRaceSetupLayout[static_cast<std::size_t>(field)];
}

// Name k, k from 1 to 9.
constexpr SetupField NameField(int k) {
  return static_cast<SetupField>(static_cast<int>(SetupField::kName1) + k - 1);
}

// The field's bytes as a text, all of them.
std::string_view FieldText(const RaceSetupRecord& record, SetupField field);

std::int16_t ReadInt16(const RaceSetupRecord& record, SetupField field);
void StoreInt16(RaceSetupRecord& record, SetupField field, std::int16_t value);

}  // namespace setupcnv
