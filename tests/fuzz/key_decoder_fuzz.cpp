// KeyDecoder on any byte stream, and on streams made of known keys.
//
// Any bytes: only keys of the table or character keys come out, never more
// keys than bytes went in, nothing is left pending once the timeout has run,
// and how the bytes are split across reads does not change the keys.
//
// Known keys: key strings, single bytes, lone Esc keys and (in UTF-8) code
// page 437 characters, each sent whole in reads of any size and followed by
// the timeout when the decoder still waits, come out as exactly those keys.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "screen/key.h"
#include "screen/terminal/glyph_set.h"
#include "screen/terminal/key_decoder.h"
#include "screen/terminal/key_table.h"

namespace setupcnv {
namespace {

// Strings a terminfo entry may hold besides the xterm forms: duplicates (the
// later one wins), strings that are the start of longer ones, and Alt forms
// that begin with a second Esc.
const std::vector<KeyString> kTerminfoLike = {
    {"\x1b[3~", Key::Extended(147)},        // the same bytes as Del, another key
    {"\x1b[2", Key::Extended(scan::kIns)},  // the start of ESC [ 2 ~ and ESC [ 2 0 ~
    {"\x1b\x1b[A", Key::Extended(152)},     // Alt+Up, rxvt
    {"\x1bO", Key::Extended(scan::kF1)},    // the start of every SS3 key
    {"\x1b[E", Key::Char('5')},             // keypad 5
    {"\x1b[25~", Key::Extended(scan::kF12)},
    {"\x7f", Key::Char(8)},  // single bytes decode as themselves
};

struct Setup {
  std::vector<KeyString> keys;
  KeyDecoder narrow{{}, false};  // fresh decoders over `keys`, copied for each run
  KeyDecoder utf8{{}, true};
  std::map<std::string, Key> by_bytes;  // the key each escape string means; later entries win
  std::vector<std::string> escape_strings;
  std::set<std::uint8_t> scan_codes;
};

Setup MakeSetup(std::uint8_t extras) {
  Setup setup;
  setup.keys = XtermKeyStrings();
  for (std::size_t i = 0; i < kTerminfoLike.size(); ++i)
    if ((extras >> i) & 1) setup.keys.push_back(kTerminfoLike[i]);
  for (const KeyString& key : setup.keys) {
    if (key.key.extended) setup.scan_codes.insert(key.key.code);
    if (key.bytes.size() < 2 || key.bytes[0] != '\x1b') continue;
    setup.by_bytes[key.bytes] = key.key;
  }
  for (const auto& [bytes, key] : setup.by_bytes) setup.escape_strings.push_back(bytes);
  setup.narrow = KeyDecoder(setup.keys, false);
  setup.utf8 = KeyDecoder(setup.keys, true);
  return setup;
}

// Building a decoder over the whole table costs more than most runs.
const Setup& SetupFor(std::uint8_t extras) {
  static std::map<std::uint8_t, Setup> setups;
  auto found = setups.find(extras);
  if (found == setups.end()) found = setups.emplace(extras, MakeSetup(extras)).first;
  return found->second;
}

KeyDecoder FreshDecoder(const Setup& setup, bool utf8) { return utf8 ? setup.utf8 : setup.narrow; }

std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

void Append(std::vector<Key>& to, const std::vector<Key>& keys) {
  to.insert(to.end(), keys.begin(), keys.end());
}

// Feeds `bytes` in reads whose sizes come from `input`.
void FeedInPieces(KeyDecoder& decoder, std::string_view bytes, FuzzedDataProvider& input) {
  while (!bytes.empty()) {
    const auto piece = std::min(bytes.size(), input.ConsumeIntegralInRange<std::size_t>(1, 8));
    decoder.Feed(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
  }
}

void CheckValid(const Setup& setup, const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    FUZZ_CHECK(!key.extended || setup.scan_codes.count(key.code) != 0, "extended key %d", key.code);
  }
}

void AnyBytes(const Setup& setup, bool utf8, FuzzedDataProvider& input) {
  const std::string bytes = input.ConsumeRandomLengthString(1024);
  const auto seed = input.ConsumeRemainingBytes<std::uint8_t>();

  KeyDecoder whole = FreshDecoder(setup, utf8);
  whole.Feed(bytes);
  std::vector<Key> whole_keys = Drain(whole);
  whole.Expire();
  FUZZ_CHECK(!whole.incomplete(), "bytes pending after the timeout");
  Append(whole_keys, Drain(whole));
  CheckValid(setup, whole_keys);
  FUZZ_CHECK(whole_keys.size() <= bytes.size(), "%zu keys from %zu bytes", whole_keys.size(),
             bytes.size());

  // The same bytes in pieces, without a timeout between them.
  FuzzedDataProvider pieces(seed.data(), seed.size());
  KeyDecoder split = FreshDecoder(setup, utf8);
  FeedInPieces(split, bytes, pieces);
  split.Expire();
  FUZZ_CHECK(Drain(split) == whole_keys, "the keys depend on how the bytes were split");

  // And with timeouts between some pieces, as a slow line would give.
  FuzzedDataProvider slow(seed.data(), seed.size());
  KeyDecoder timed = FreshDecoder(setup, utf8);
  std::vector<Key> timed_keys;
  for (std::string_view rest = bytes; !rest.empty();) {
    const auto piece = std::min(rest.size(), slow.ConsumeIntegralInRange<std::size_t>(1, 8));
    timed.Feed(rest.substr(0, piece));
    rest.remove_prefix(piece);
    if (slow.ConsumeBool() && timed.incomplete()) {
      timed.Expire();
      FUZZ_CHECK(!timed.incomplete(), "bytes pending after the timeout");
    }
    Append(timed_keys, Drain(timed));
  }
  timed.Expire();
  Append(timed_keys, Drain(timed));
  CheckValid(setup, timed_keys);
  FUZZ_CHECK(timed_keys.size() <= bytes.size(), "%zu keys from %zu bytes", timed_keys.size(),
             bytes.size());
}

void KnownKeys(const Setup& setup, bool utf8, FuzzedDataProvider& input) {
  KeyDecoder decoder = FreshDecoder(setup, utf8);
  std::vector<Key> sent;
  std::vector<Key> received;
  for (int count = 0; count < 64 && input.remaining_bytes() > 0; ++count) {
    std::string bytes;
    Key key;
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        bytes = setup.escape_strings[input.ConsumeIntegralInRange<std::size_t>(
            0, setup.escape_strings.size() - 1)];
        key = setup.by_bytes.at(bytes);
        break;
      }
      case 1:
        bytes = "\x1b";
        key = Key::Char(27);
        break;
      case 2: {
        auto byte = input.ConsumeIntegralInRange<std::uint8_t>(0, utf8 ? 0x7F : 0xFF);
        if (byte == 0x1b) byte = 'x';
        bytes = std::string(1, static_cast<char>(byte));
        key = Key::Char(byte == 0x7F ? 8 : byte);
        break;
      }
      default: {
        if (!utf8) continue;
        const auto code = input.ConsumeIntegralInRange<std::uint8_t>(1, 255);
        bytes = EncodeUtf8(Cp437ToUnicode(code));
        key = Key::Char(code);
        break;
      }
    }
    sent.push_back(key);
    FeedInPieces(decoder, bytes, input);
    if (decoder.incomplete()) decoder.Expire();
    FUZZ_CHECK(!decoder.incomplete(), "bytes pending after the timeout");
    Append(received, Drain(decoder));
    FUZZ_CHECK(received == sent, "key %zu: got %zu keys, the last %d/%d, expected %d/%d",
               sent.size(), received.size(), received.empty() ? -1 : received.back().extended,
               received.empty() ? -1 : received.back().code, key.extended, key.code);
  }
}

}  // namespace
}  // namespace setupcnv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace setupcnv;
  FuzzedDataProvider input(data, size);
  const auto mode = input.ConsumeIntegral<std::uint8_t>();
  const Setup& setup = SetupFor(input.ConsumeIntegral<std::uint8_t>() & 0x7F);
  const bool utf8 = mode & 1;
  if (mode & 2) {
    KnownKeys(setup, utf8, input);
  } else {
    AnyBytes(setup, utf8, input);
  }
  return 0;
}
