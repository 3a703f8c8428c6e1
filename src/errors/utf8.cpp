#include "errors/utf8.h"

#include <array>

namespace setupcnv {
namespace {

// What a lead byte starts: the sequence's length, the range of the byte after
// it (which excludes the overlong forms, the surrogates and everything past
// U+10FFFF), and the bits of the lead that belong to the code point.
struct LeadRule {
  unsigned char first;
  unsigned char last;
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

constexpr std::array<LeadRule, 9> kLeadRules{{
    {0x00, 0x7F, 1, 0, 0},
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

const LeadRule* RuleFor(unsigned char lead) {
  for (const LeadRule& rule : kLeadRules)
    if (lead >= rule.first && lead <= rule.last) return &rule;
  return nullptr;
}

}  // namespace

Utf8Character Utf8CharacterAt(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const LeadRule* rule = RuleFor(byte(0));
  if (rule == nullptr || text.size() < rule->length) return {};
  if (rule->length == 1) return {1, byte(0)};
  if (byte(1) < rule->low || byte(1) > rule->high) return {};
  char32_t code_point = byte(0) & (0x7F >> rule->length);
  for (std::size_t i = 1; i < rule->length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  return {rule->length, code_point};
}

}  // namespace setupcnv
