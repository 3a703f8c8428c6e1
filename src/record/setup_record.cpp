/*
 * Proves at compile time that the layout table covers the record without gap or overlap, then
 * reads and writes fields at the offsets it gives.
 */
#include "record/setup_record.h"

namespace setupcnv {
namespace {

// The table must tile the record exactly, or a field would overlap another or
// leave bytes that nothing accounts for.
constexpr bool LayoutTilesRecord() {
  // Where the next field must start: 10 once RaceLabel's ten bytes are counted.
  int next = 0;
  for (const RecordField& field : kRaceSetupLayout) {
    if (field.offset != next || field.width <= 0) return false;
    if (field.kind == FieldKind::kInt16 && field.width != 2) return false;
    next += field.width;
  }
  return next == kRaceSetupRecordLength;
}
static_assert(LayoutTilesRecord());
// Enum and table match by position alone, so an entry added to just one shifts these names and
// stops the build.
static_assert(LayoutOf(SetupField::kZeroFill2).name == "ZeroFill2");
static_assert(LayoutOf(NameField(kNameCount)).name == "Name9");

}  // namespace

// The view points into the record's bytes, so it must not outlive them.
std::string_view FieldText(const RaceSetupRecord& record, SetupField field) {
  const RecordField& layout = LayoutOf(field);
  return {reinterpret_cast<const char*>(record.bytes.data()) + layout.offset,
          static_cast<std::size_t>(layout.width)};
}

std::int16_t ReadInt16(const RaceSetupRecord& record, SetupField field) {
  const int offset = LayoutOf(field).offset;
  // The cast restores the sign: bytes FF FF make 65535, then -1.
  return static_cast<std::int16_t>(record.bytes[offset] | (record.bytes[offset + 1] << 8));
}

void StoreInt16(RaceSetupRecord& record, SetupField field, std::int16_t value) {
  const int offset = LayoutOf(field).offset;
  // As unsigned bits, -2 is 0xFFFE, stored as FE, then FF.
  const auto bits = static_cast<std::uint16_t>(value);
  record.bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  record.bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace setupcnv
