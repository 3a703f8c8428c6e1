#include "record/record_fill.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "record/setup_line.h"
#include "record/setup_record.h"

namespace setupcnv::record_fill {
namespace {

// A record is built in the vector registers and leaves them in a few wide
// stores, each field put whole, blanks and zeros included, in record order:
// where a store reaches past its field, the next store writes over what it
// left. Every place and width below comes from the layout table and the
// line's columns; the static_asserts hold the stores to them.

// Bytes side by side as the vector unit takes them (SSE2 or AVX2 on x86-64,
// NEON on arm64); a 32-byte vector is two registers where the unit holds 16.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using SignedBytes16 = std::int8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using SignedBytes32 = std::int8_t __attribute__((vector_size(32)));

// The vectors of a width: comparisons of a width the unit lacks are done a
// byte at a time, so each width does its own.
template <std::size_t Width>
struct VectorsOf;
template <>
struct VectorsOf<16> {
  using Bytes = Bytes16;
  using SignedBytes = SignedBytes16;
};
template <>
struct VectorsOf<32> {
  using Bytes = Bytes32;
  using SignedBytes = SignedBytes32;
};

// What a record's byte holds where no column goes: blank in a text field,
// zero elsewhere.
constexpr std::uint8_t BlankRecordByte(std::size_t offset) {
  for (const RecordField& field : kRaceSetupLayout) {
    if (offset < static_cast<std::size_t>(field.offset) + static_cast<std::size_t>(field.width))
      return field.kind == FieldKind::kText ? ' ' : 0;
  }
  return 0;
}

constexpr std::size_t FieldOffset(SetupField field) {
  return static_cast<std::size_t>(LayoutOf(field).offset);
}

// A vector constant, lane by lane from `ByteOf(First + lane)`.
template <typename Vector, auto ByteOf, std::size_t First = 0,
          typename Lanes = std::make_index_sequence<sizeof(Vector)>>
constexpr Vector kLanes{};
template <typename Vector, auto ByteOf, std::size_t First, std::size_t... I>
constexpr Vector kLanes<Vector, ByteOf, First, std::index_sequence<I...>> = {ByteOf(First + I)...};

// --- The head: race label, line codes and configuration code -------------
// All but the configuration code are cut from the line's last sixteen columns,
// so one load and one shuffle make the record's first sixteen bytes.

constexpr std::size_t kHeadLength = sizeof(Bytes16);
constexpr std::size_t kHeadStart = kSetupLineLength - kHeadLength;  // the first column's index
static_assert(FieldOffset(SetupField::kName1) == kHeadLength);

struct HeadField {
  SetupField field;
  const SetupColumns& columns;
};

constexpr HeadField kHeadFields[] = {
    {SetupField::kRaceLabel, kRaceLabelColumns},
    {SetupField::kLineCode1, kLineCode1Columns},
    {SetupField::kLineCode2, kLineCode2Columns},
};

constexpr bool HeadFieldsFit() {
  for (const HeadField& head : kHeadFields) {
    if (head.columns.column <= kHeadStart || head.columns.LastColumn() > kSetupLineLength ||
        head.columns.length > static_cast<std::size_t>(LayoutOf(head.field).width))
      return false;
  }
  return true;
}
static_assert(HeadFieldsFit());

// Where the head's byte `offset` is cut from: a lane of the line's last
// sixteen columns, or kHeadLength and above where no column goes to it.
constexpr int HeadLane(std::size_t offset) {
  for (const HeadField& head : kHeadFields) {
    const std::size_t start = FieldOffset(head.field);
    if (offset >= start && offset - start < head.columns.length)
      return static_cast<int>(head.columns.column - 1 + offset - start - kHeadStart);
  }
  return static_cast<int>(kHeadLength + offset);
}

// The head's bytes that a column goes to, and the blanks of the others.
constexpr std::uint8_t HeadCut(std::size_t offset) {
  return HeadLane(offset) < static_cast<int>(kHeadLength) ? 0xFF : 0;
}
constexpr std::uint8_t HeadFill(std::size_t offset) {
  return HeadCut(offset) != 0 ? 0 : BlankRecordByte(offset);
}

template <std::size_t... I>
[[gnu::always_inline]] inline Bytes16 HeadOf(Bytes16 last_columns,
                                             std::index_sequence<I...> /*lanes*/) {
  constexpr auto kLane = [](std::size_t offset) {
    return HeadCut(offset) != 0 ? HeadLane(offset) : 0;  // any lane: it is cut away
  };
  return (__builtin_shufflevector(last_columns, last_columns, kLane(I)...) &
          kLanes<Bytes16, HeadCut>) |
         kLanes<Bytes16, HeadFill>;
}

// The configuration code is not in the line: its byte of the head stays blank
// in the shuffle and is put in after it.
static_assert(HeadLane(FieldOffset(SetupField::kConfigCode)) ==
              static_cast<int>(kHeadLength + FieldOffset(SetupField::kConfigCode)));
static_assert(kCodeSwitchColumns.length == 1);

[[gnu::always_inline]] inline void PutHead(const char* line, const ConfigRecord& config,
                                           std::uint8_t* record) {
  Bytes16 last_columns;
  std::memcpy(&last_columns, line + kHeadStart, sizeof last_columns);
  const Bytes16 head = HeadOf(last_columns, std::make_index_sequence<kHeadLength>());
  std::memcpy(record, &head, sizeof head);
  const bool alternate = line[kCodeSwitchColumns.column - 1] == '1';
  record[FieldOffset(SetupField::kConfigCode)] =
      alternate ? config.AlternateCode() : config.DefaultCode();
}

// --- The names ------------------------------------------------------------
// Each name is a 32-byte window of the line from its first column: its
// columns are kept and upper-cased, the rest of the window becomes blanks, and
// the window goes to the field's start. Its spill-over past the field is
// written over by the next name, and the last name's by the tail.

constexpr std::size_t kNameWindow = sizeof(Bytes32);

constexpr std::size_t NameColumn(int k) { return SetupNameColumns(k).column - 1; }
constexpr std::size_t NameOffset(int k) { return FieldOffset(NameField(k)); }

constexpr bool NameWindowsFit() {
  for (int k = 1; k <= kNameCount; ++k) {
    if (NameColumn(k) + kNameWindow > kSetupLineLength ||
        NameOffset(k) + kNameWindow > kRaceSetupRecordLength ||
        static_cast<std::size_t>(LayoutOf(NameField(k)).width) < kSetupNameLength)
      return false;
    // The next window may neither cut into this name nor leave a gap after it.
    if (k < kNameCount && (NameOffset(k + 1) < NameOffset(k) + kSetupNameLength ||
                           NameOffset(k + 1) > NameOffset(k) + kNameWindow))
      return false;
  }
  return true;
}
static_assert(NameWindowsFit());

// The window's upper-casing: the name's columns kept and the rest zeroed; a
// shift that takes a-z, and the zeros past the name, to the bottom of the
// signed range (-128 to -103) and every other byte above it; then a step for
// every byte at the bottom: down by a case's distance in the name (a-z to
// A-Z), up by as much past it (a zero to a blank). Every other byte of the
// name stays as it came.
constexpr std::uint8_t kCaseDistance = 'a' - 'A';
static_assert(kCaseDistance == ' ');

constexpr std::uint8_t NameKept(std::size_t lane) { return lane < kSetupNameLength ? 0xFF : 0; }
constexpr std::uint8_t NameShift(std::size_t lane) {
  return lane < kSetupNameLength ? 0x80 - 'a' : 0x80;
}
// Past the name every byte is at the bottom, so any bound above it serves.
constexpr std::int8_t AboveLetters(std::size_t lane) {
  return lane < kSetupNameLength ? -128 + 26 : 0;
}
constexpr std::uint8_t NameStep(std::size_t lane) {
  return lane < kSetupNameLength ? kCaseDistance : 0x100 - kCaseDistance;
}

// The lanes from `First` of name K's window, `Width` of them.
template <int K, std::size_t Width, std::size_t First>
[[gnu::always_inline]] inline void PutNamePart(const char* line, std::uint8_t* record) {
  using Bytes = typename VectorsOf<Width>::Bytes;
  using SignedBytes = typename VectorsOf<Width>::SignedBytes;
  Bytes part;
  std::memcpy(&part, line + NameColumn(K) + First, sizeof part);
  part &= kLanes<Bytes, NameKept, First>;
  const auto bottom = reinterpret_cast<SignedBytes>(part + kLanes<Bytes, NameShift, First>) <
                      kLanes<SignedBytes, AboveLetters, First>;
  part -= reinterpret_cast<Bytes>(bottom) & kLanes<Bytes, NameStep, First>;
  std::memcpy(record + NameOffset(K) + First, &part, sizeof part);
}

template <std::size_t Width, int K, std::size_t... Part>
[[gnu::always_inline]] inline void PutName(const char* line, std::uint8_t* record,
                                           std::index_sequence<Part...> /*parts*/) {
  (PutNamePart<K, Width, Part * Width>(line, record), ...);
}

template <std::size_t Width, int... K>
[[gnu::always_inline]] inline void PutNames(const char* line, std::uint8_t* record,
                                            std::integer_sequence<int, K...> /*names*/) {
  static_assert(kNameWindow % Width == 0);
  (PutName<Width, K + 1>(line, record, std::make_index_sequence<kNameWindow / Width>()), ...);
}

// --- The tail: name marks, zeros and the three numbers ---------------------
// The last name's window lays blanks past its columns up to the zeros, which
// covers the name marks; from the zeros on, the record is zero but for the
// numbers: two zero windows, the second ending with the record, then the
// numbers in one 8-byte word over them.

constexpr std::size_t kZerosStart = FieldOffset(SetupField::kZeroFill1);
constexpr std::size_t kLastZeroWindow = kRaceSetupRecordLength - sizeof(Bytes32);
static_assert(NameOffset(kNameCount) + kNameWindow >= kZerosStart);
static_assert(kLastZeroWindow <= kZerosStart + sizeof(Bytes32));

// Whether every byte of the blank record from `From` up to `To` is `byte`.
template <std::size_t From, std::size_t To>
constexpr bool BlankRecordHolds(std::uint8_t byte) {
  for (std::size_t offset = From; offset < To; ++offset) {
    if (BlankRecordByte(offset) != byte) return false;
  }
  return true;
}
static_assert(BlankRecordHolds<NameOffset(kNameCount) + kSetupNameLength, kZerosStart>(' '));
static_assert(BlankRecordHolds<kZerosStart, kRaceSetupRecordLength>(0));

constexpr std::size_t kNumbersOffset = FieldOffset(SetupField::kRaceNumber);
constexpr std::size_t kNumbersLength = sizeof(std::uint64_t);
static_assert(FieldOffset(SetupField::kZeroWord) == kNumbersOffset + 2);
static_assert(FieldOffset(SetupField::kSetupStamp) == kNumbersOffset + 4);
static_assert(LayoutOf(SetupField::kZeroFill2).kind == FieldKind::kZeroBytes &&
              FieldOffset(SetupField::kZeroFill2) == kNumbersOffset + 6 &&
              LayoutOf(SetupField::kZeroFill2).width >= 2);
static_assert(kNumbersOffset + kNumbersLength <= kRaceSetupRecordLength);
static_assert(std::endian::native == std::endian::little,
              "the numbers go into the record as the host lays out a word");

[[gnu::always_inline]] inline void PutTail(std::int16_t race_number, const ConfigRecord& config,
                                           std::uint8_t* record) {
  const Bytes32 zeros{};
  std::memcpy(record + kZerosStart, &zeros, sizeof zeros);
  std::memcpy(record + kLastZeroWindow, &zeros, sizeof zeros);
  const std::uint64_t numbers = std::uint64_t{static_cast<std::uint16_t>(race_number)} |
                                std::uint64_t{static_cast<std::uint16_t>(config.SetupStamp())}
                                    << 32;
  std::memcpy(record + kNumbersOffset, &numbers, sizeof numbers);
}

// --- The whole record -------------------------------------------------------

template <std::size_t Width>
[[gnu::always_inline]] inline void FillRecordBy(const char* line, std::int16_t race_number,
                                                const ConfigRecord& config, std::uint8_t* record) {
  PutHead(line, config, record);
  PutNames<Width>(line, record, std::make_integer_sequence<int, kNameCount>());
  PutTail(race_number, config, record);
}

}  // namespace

void FillRecordBy16(const char* line, std::int16_t race_number, const ConfigRecord& config,
                    std::uint8_t* record) {
  FillRecordBy<16>(line, race_number, config, record);
}

#if defined(__x86_64__)

bool HasFillRecordBy32() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) void FillRecordBy32(const char* line, std::int16_t race_number,
                                                    const ConfigRecord& config,
                                                    std::uint8_t* record) {
  FillRecordBy<32>(line, race_number, config, record);
}

#endif

}  // namespace setupcnv::record_fill
