#pragma once
// Turns the bytes a terminal sends into PC keys. Pure: the caller feeds bytes
// as they are read and, while incomplete() holds, waits a short time for more
// before calling Expire, which is how a lone Esc is told from the start of an
// escape sequence.
//
// Every byte stream gives defined keys: unknown CSI and SS3 sequences are
// dropped whole, up to their final byte; broken ones are dropped.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/key.h"
#include "screen/terminal/key_table.h"

namespace setupcnv {

class KeyDecoder {
 public:
  // `keys` are the terminal's key strings; where two give the same bytes the
  // later one wins. With `utf8`, bytes from 0x80 up are read as UTF-8 and
  // become the code page 437 character of the same glyph (or nothing);
  // otherwise each is a character key of its own.
  KeyDecoder(const std::vector<KeyString>& keys, bool utf8);

  void Feed(std::string_view bytes);
  std::optional<Key> Next();

  // The bytes buffered so far begin a sequence that more bytes may complete.
  bool incomplete() const { return !pending_.empty(); }
  // No more bytes came in time: a lone Esc is the Esc key; a partial sequence
  // that is a whole key string on its own is that key; anything else is dropped.
  void Expire();

 private:
  enum class Match { kKey, kNeedMore, kDrop };
  Match DecodeFront(bool expired, Key& key, std::size_t& length) const;
  Match DecodeEscape(bool expired, Key& key, std::size_t& length) const;
  Match DecodeUtf8(bool expired, Key& key, std::size_t& length) const;
  void Decode(bool expired);

  // The escape sequences, sorted by bytes. Never changed once made, so the
  // copies of a decoder share them and a copy costs next to nothing.
  std::shared_ptr<const std::vector<KeyString>> keys_;
  bool utf8_;
  std::string pending_;
  std::deque<Key> ready_;
};

}  // namespace setupcnv
