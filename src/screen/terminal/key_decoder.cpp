#include "screen/terminal/key_decoder.h"

#include <algorithm>
#include <map>
#include <utility>

#include "screen/terminal/glyph_set.h"

namespace setupcnv {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::size_t kLongestSequence = 32;  // a parameter run longer than this is garbage

bool IsParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeyString>& keys, bool utf8) : utf8_(utf8) {
  std::map<std::string, Key> by_bytes;
  for (const KeyString& key : keys) {
    if (key.bytes.size() < 2 || key.bytes[0] != kEscape)
      continue;  // single bytes decode as themselves
    by_bytes.insert_or_assign(key.bytes, key.key);
  }
  std::vector<KeyString> sorted;
  sorted.reserve(by_bytes.size());
  for (const auto& [bytes, key] : by_bytes) sorted.push_back({bytes, key});
  keys_ = std::make_shared<const std::vector<KeyString>>(std::move(sorted));
}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

std::optional<Key> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  Key key = ready_.front();
  ready_.pop_front();
  return key;
}

void KeyDecoder::Expire() { Decode(true); }

void KeyDecoder::Decode(bool expired) {
  while (!pending_.empty()) {
    Key key;
    std::size_t length = 0;
    Match match = DecodeFront(expired, key, length);
    if (match == Match::kNeedMore) return;
    if (match == Match::kKey) ready_.push_back(key);
    pending_.erase(0, std::max<std::size_t>(length, 1));
  }
}

KeyDecoder::Match KeyDecoder::DecodeFront(bool expired, Key& key, std::size_t& length) const {
  auto byte = static_cast<unsigned char>(pending_[0]);
  if (byte == kEscape) return DecodeEscape(expired, key, length);
  if (byte >= 0x80 && utf8_) return DecodeUtf8(expired, key, length);
  length = 1;
  key = Key::Char(byte == 0x7F ? 8 : byte);  // either Backspace convention is Backspace
  return Match::kKey;
}

KeyDecoder::Match KeyDecoder::DecodeEscape(bool expired, Key& key, std::size_t& length) const {
  const std::string_view buffered = pending_;
  // In sorted order the keys that begin with a text follow it directly, so the
  // buffered bytes are looked up prefix by prefix for as long as some longer
  // key still begins with the prefix.
  const std::vector<KeyString>& keys = *keys_;
  const KeyString* longest = nullptr;
  bool may_grow = false;
  for (std::size_t size = 1; size <= buffered.size(); ++size) {
    const std::string_view prefix = buffered.substr(0, size);
    auto next = std::lower_bound(
        keys.begin(), keys.end(), prefix,
        [](const KeyString& key, std::string_view text) { return key.bytes < text; });
    if (next != keys.end() && next->bytes == prefix) longest = &*next++;
    if (next == keys.end() || !std::string_view(next->bytes).starts_with(prefix)) break;
    may_grow = size == buffered.size();
  }
  if (may_grow && !expired) return Match::kNeedMore;
  if (longest != nullptr) {
    key = longest->key;
    length = longest->bytes.size();
    return Match::kKey;
  }
  if (buffered.size() == 1) {
    if (!expired) return Match::kNeedMore;
    key = Key::Char(27);
    length = 1;
    return Match::kKey;
  }
  char introducer = buffered[1];
  if (introducer != '[' && introducer != 'O') {
    key = Key::Char(27);  // Esc followed by an ordinary key: both count
    length = 1;
    return Match::kKey;
  }
  std::size_t end = 2;
  bool linux_function_key = introducer == '[' && buffered.size() > 2 && buffered[2] == '[';
  if (linux_function_key) {
    end = 3;  // the Linux console's ESC [ [ x: one more byte, whatever it is
  } else {
    while (end < buffered.size() && end < kLongestSequence &&
           IsParameterOrIntermediate(static_cast<unsigned char>(buffered[end]))) {
      ++end;
    }
  }
  if (end >= buffered.size()) {
    if (!expired && end < kLongestSequence) return Match::kNeedMore;
    length = buffered.size();
    return Match::kDrop;
  }
  auto final = static_cast<unsigned char>(buffered[end]);
  // An unknown sequence goes whole; one broken off by a control byte goes up
  // to that byte, which is decoded afresh. A run cut at the longest length
  // goes without what follows it, just as when the cut falls between reads.
  bool whole = linux_function_key || (end < kLongestSequence && IsFinal(final));
  length = whole ? end + 1 : end;
  return Match::kDrop;
}

KeyDecoder::Match KeyDecoder::DecodeUtf8(bool expired, Key& key, std::size_t& length) const {
  auto lead = static_cast<unsigned char>(pending_[0]);
  std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  length = 1;
  if (size == 0) return Match::kDrop;
  char32_t unicode = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if (i >= pending_.size()) {
      length = i;
      return expired ? Match::kDrop : Match::kNeedMore;
    }
    auto continuation = static_cast<unsigned char>(pending_[i]);
    if ((continuation & 0xC0) != 0x80) {
      length = i;
      return Match::kDrop;
    }
    unicode = (unicode << 6) | (continuation & 0x3F);
  }
  length = size;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool valid = unicode >= kSmallest[size] && unicode <= 0x10FFFF &&
               !(unicode >= 0xD800 && unicode <= 0xDFFF);
  std::optional<std::uint8_t> code = valid ? UnicodeToCp437(unicode) : std::nullopt;
  if (!code) return Match::kDrop;
  key = Key::Char(*code);
  return Match::kKey;
}

}  // namespace setupcnv
