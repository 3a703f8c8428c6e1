#pragma once
// The four ways rsdump lists records: short blocks that fit an 80-column terminal, one wide
// row per record, CSV and JSON Lines; the last three give the same fields in the same order. Each
// listing is fed one record at a time and gives back the text to print; nothing here touches a
// file.

#include <cstdint>
#include <memory>
#include <string>

#include "record/setup_record.h"

namespace setupcnv {

enum class ListingFormat { kBlocks, kWide, kCsv, kJson };

struct ListingOptions {
  ListingFormat format = ListingFormat::kBlocks;
  // Texts as stored: every byte, the padding included, not translated. Otherwise the blanks
  // that pad a text field are dropped and every byte shows as its code page 437 glyph.
  bool raw = false;
  // Raw texts with the bytes outside printable ASCII written as \xHH, for a terminal, which
  // would act on the control bytes among them. JSON escapes them always.
  bool escape_raw = false;
};

class Listing {
 public:
  virtual ~Listing() = default;
  virtual std::string Heading() { return {}; }
  virtual std::string Record(std::int32_t number, const RaceSetupRecord& record) = 0;
  // What follows the last record: the count, in the listings meant for people.
  virtual std::string Ending(std::int32_t /*count*/) { return {}; }
};

std::unique_ptr<Listing> MakeListing(const ListingOptions& options);

}  // namespace setupcnv
