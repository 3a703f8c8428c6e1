/*
 * Bytes go into a KeyDecoder through Feed, and the tests compare the keys that Next hands back
 * with the ones expected. DecodeAll leaves an unfinished sequence waiting in the decoder, while
 * Decode also calls Expire, which plays the part of the timeout, and drains once more. A table of
 * terminal sequences is decoded one by one and as a single stream; other tests cut input into
 * pieces, break it off or send random bytes. Where a test adds strings from a terminal entry, they
 * follow the built-in ones in the list.
 */
#include "screen/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/terminal/terminal_capabilities.h"

namespace setupcnv {
namespace {

// Drains Next until it has no key to give, without calling Expire. A partial sequence therefore
// stays in the decoder, and a caller can feed the rest in a later call or look at incomplete().
std::vector<Key> DecodeAll(KeyDecoder& decoder, std::string_view bytes) {
  decoder.Feed(bytes);
  std::vector<Key> keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Decodes a whole stream with a decoder of its own. The second drain after Expire picks up what
// only the timeout releases: a trailing Escape comes out as 27, while a half-read sequence gives
// nothing.
std::vector<Key> Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(XtermKeyStrings(), utf8);
  std::vector<Key> keys = DecodeAll(decoder, bytes);
  decoder.Expire();
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Scan codes and character codes are separate ranges: Ext(72) is the Up key, Chr(72) would be the
// letter H.
Key Ext(std::uint8_t scan) { return Key::Extended(scan); }
Key Chr(std::uint8_t code) { return Key::Char(code); }

// The bytes are a C string and end at the first zero byte, so a case cannot contain code 0.
struct KeyCase {
  const char* bytes;
  Key key;
};

// What xterm, tmux, rxvt and the Linux console send for the keys the line editor knows.
const KeyCase kTerminalKeys[] = {
    {"\x1b[A", Ext(72)},     {"\x1bOA", Ext(72)},      {"\x1b[B", Ext(80)},
    {"\x1b[D", Ext(75)},     {"\x1bOC", Ext(77)},      {"\x1b[H", Ext(71)},
    {"\x1bOH", Ext(71)},     {"\x1b[1~", Ext(71)},     {"\x1b[7~", Ext(71)},
    {"\x1b[4~", Ext(79)},    {"\x1b[8~", Ext(79)},     {"\x1b[F", Ext(79)},
    {"\x1bOF", Ext(79)},     {"\x1b[2~", Ext(82)},     {"\x1b[3~", Ext(83)},
    {"\x1b[5~", Ext(73)},    {"\x1b[6~", Ext(81)},     {"\x1b[1;5D", Ext(115)},
    {"\x1b[1;5C", Ext(116)}, {"\x1b[1;5F", Ext(117)},  {"\x1b[4;5~", Ext(117)},
    {"\x1b[6;5~", Ext(118)}, {"\x1b[1;5H", Ext(119)},  {"\x1b[1;7D", Ext(115)},
    {"\x1b[1;2D", Ext(75)},  {"\x1b[1;3C", Ext(157)},  {"\x1bOd", Ext(115)},
    {"\x1bOc", Ext(116)},    {"\x1b[7^", Ext(119)},    {"\x1b[8^", Ext(117)},
    {"\x1b[6^", Ext(118)},   {"\x1bOP", Ext(59)},      {"\x1bOS", Ext(62)},
    {"\x1b[11~", Ext(59)},   {"\x1b[15~", Ext(63)},    {"\x1b[17~", Ext(64)},
    {"\x1b[21~", Ext(68)},   {"\x1b[23~", Ext(133)},   {"\x1b[24~", Ext(134)},
    {"\x1b[1;5P", Ext(94)},  {"\x1b[24;2~", Ext(136)}, {"\x1b[[A", Ext(59)},
    {"\x1b[[E", Ext(63)},    {"\x1b[Z", Ext(15)},      {"\x1bOM", Chr(13)},
    {"\x1bOB", Ext(80)},     {"\x1bO5D", Ext(115)},    {"\x1bO5C", Ext(116)},
    {"\x1b[1;5A", Ext(141)}, {"\x1b[3;5~", Ext(147)},  {"\x1b[[B", Ext(60)},
    {"\x1b[[D", Ext(62)},    {"\x1b[20~", Ext(67)},    {"\x1b[5;5~", Ext(132)},
    {"\x1bOq", Chr('1')},    {"\x7f", Chr(8)},         {"\x08", Chr(8)},
    {"\r", Chr(13)},         {"\n", Chr(10)},          {"\t", Chr(9)},
    {"\x03", Chr(3)},        {"\x1d", Chr(29)},        {"a", Chr('a')},
};

TEST(KeyDecoderTest, DecodesEachTerminalKey) {
  for (const KeyCase& c : kTerminalKeys) {
    KeyDecoder decoder(XtermKeyStrings(), true);
    // Expire is not called here, so a listed sequence has to give its one key as soon as its last
    // byte is in.
    EXPECT_EQ(DecodeAll(decoder, c.bytes), std::vector<Key>{c.key})
        << testing::PrintToString(c.bytes);
    EXPECT_FALSE(decoder.incomplete()) << testing::PrintToString(c.bytes);
  }
}

// With no gap between the sequences, each must end at its own last byte: one byte too many or too
// few would spoil the key after it. A lone Escape could not stand in the table, since it would
// join the bytes that follow.
TEST(KeyDecoderTest, DecodesKeysSentTogetherInOrder) {
  std::string stream;
  std::vector<Key> expected;
  for (const KeyCase& c : kTerminalKeys) {
    stream += c.bytes;
    expected.push_back(c.key);
  }
  EXPECT_EQ(Decode(stream), expected);
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsOneKey) {
  for (std::string sequence : {"\x1b[1;5D", "\x1b[24~", "\x1bOP", "\x1b[[B", "\xe2\x94\x82"}) {
    KeyDecoder decoder(XtermKeyStrings(), true);
    // Feeds all but the last byte singly. For \x1b[1;5D that is five reads without a key, each
    // leaving the decoder incomplete, and the D then gives exactly one key.
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
      EXPECT_TRUE(DecodeAll(decoder, sequence.substr(i, 1)).empty()) << i;
      EXPECT_TRUE(decoder.incomplete());
    }
    EXPECT_EQ(DecodeAll(decoder, sequence.substr(sequence.size() - 1)).size(), 1u)
        << testing::PrintToString(sequence);
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder(XtermKeyStrings(), true);
  EXPECT_TRUE(DecodeAll(decoder, "\x1b").empty());
  EXPECT_TRUE(decoder.incomplete());
  // Until this call the decoder cannot tell the Escape key from the start of a sequence.
  decoder.Expire();
  EXPECT_EQ(decoder.Next(), Chr(27));
  EXPECT_FALSE(decoder.incomplete());
}

TEST(KeyDecoderTest, EscapeFollowedByOtherKeys) {
  // An x cannot continue a sequence, so the Escape counts as a key and the x follows it. In the
  // next case the second Escape opens a sequence of its own, which leaves the first as 27.
  EXPECT_EQ(Decode("\x1bx"), (std::vector<Key>{Chr(27), Chr('x')}));
  EXPECT_EQ(Decode("\x1b\x1b[A"), (std::vector<Key>{Chr(27), Ext(72)}));
  EXPECT_EQ(Decode("\x1b\r"), (std::vector<Key>{Chr(27), Chr(13)}));
}

TEST(KeyDecoderTest, UnknownAndBrokenSequencesAreDropped) {
  // An unknown sequence is swallowed up to and including its final byte, here the z. The q after
  // it shows that decoding picks up again at the right place.
  EXPECT_EQ(Decode("\x1b[99;99zq"), std::vector<Key>{Chr('q')});
  EXPECT_EQ(Decode("\x1b[?1;2cq"), std::vector<Key>{Chr('q')});
  EXPECT_EQ(Decode("\x1bO5zq"), std::vector<Key>{Chr('q')});
  EXPECT_EQ(Decode("\x1b[[zq"), std::vector<Key>{Chr('q')});
  // A control byte breaks the sequence off and still counts.
  EXPECT_EQ(Decode("\x1b[12\x03"), std::vector<Key>{Chr(3)});
  // A partial sequence that times out goes without a trace.
  EXPECT_EQ(Decode("\x1b[1;5"), std::vector<Key>{});
  // Unlike a lone Escape, this is already a begun sequence, so it does not fall apart into 27 and
  // the letter O.
  EXPECT_EQ(Decode("\x1bO"), std::vector<Key>{});
}

// However a stream is cut into reads, it gives the same keys.
TEST(KeyDecoderTest, OverlongSequenceDecodesAlikeInOneReadOrByteByByte) {
  // The first two streams are single sequences of 33 bytes, the third is one of 32 bytes with a q
  // behind it. No fixed keys are expected, only that both ways of reading agree.
  for (const std::string& stream :
       {"\x1b[" + std::string(30, '1') + "~", "\x1b[" + std::string(30, '*') + "A",
        "\x1b[" + std::string(29, '1') + "~q"}) {
    KeyDecoder byte_by_byte(XtermKeyStrings(), true);
    std::vector<Key> split;
    for (char c : stream)
      for (Key key : DecodeAll(byte_by_byte, std::string(1, c))) split.push_back(key);
    // Decode expires its decoder too, so both sides must do it before they are compared.
    byte_by_byte.Expire();
    while (auto key = byte_by_byte.Next()) split.push_back(*key);
    EXPECT_EQ(Decode(stream), split) << testing::PrintToString(stream);
  }
}

TEST(KeyDecoderTest, Utf8BecomesCodePage437) {
  // The two bytes are U+00E9, which has code 130 in code page 437.
  EXPECT_EQ(Decode("\xc3\xa9"), std::vector<Key>{Chr(130)});
  EXPECT_EQ(Decode("\xe2\x94\x82"), std::vector<Key>{Chr(179)});
  EXPECT_EQ(Decode("\xc2\xa0"), std::vector<Key>{Chr(255)});
  // The literal is split because a is a hex digit and would otherwise be read as part of \xac. The
  // b further down is split off for the same reason.
  EXPECT_EQ(Decode("\xe2\x82\xac"
                   "a"),
            std::vector<Key>{Chr('a')});  // the euro sign has no code
  // The parenthesis cannot continue the character that \xc3 began: the lead byte is dropped, but
  // the parenthesis still counts.
  EXPECT_EQ(Decode("\xc3("), std::vector<Key>{Chr('(')});
  EXPECT_EQ(Decode("\xa9\xff\xc0\x80"
                   "b"),
            std::vector<Key>{Chr('b')});              // strays, overlong
  EXPECT_EQ(Decode("\xe2\x94"), std::vector<Key>{});  // cut short
}

TEST(KeyDecoderTest, HighBytesPassThroughOutsideUtf8) {
  // In UTF-8 mode 0xE9 would be a lead byte and wait for more. Here both bytes are keys at once,
  // with their values unchanged.
  EXPECT_EQ(Decode("\xe9\x82", false), (std::vector<Key>{Chr(0xE9), Chr(0x82)}));
}

TEST(KeyDecoderTest, TerminfoKeysWinOverTheBuiltInForms) {
  std::vector<KeyString> keys = XtermKeyStrings();
  // The same bytes give 71 in the table above. The string added last decides, so here they give
  // 79.
  keys.push_back({"\x1b[H", Ext(79)});  // a terminal whose Home key is... End
  keys.push_back({"\x1b[M", Ext(83)});  // and an odd string of its own
  KeyDecoder decoder(keys, true);
  EXPECT_EQ(DecodeAll(decoder, "\x1b[H\x1b[M"), (std::vector<Key>{Ext(79), Ext(83)}));
}

// The keys as the device reads them: the built-in forms, then the entry's own.
struct TerminfoCase {
  // Names the terminfo entry to load and labels a failure through SCOPED_TRACE.
  const char* term;
  const char* bytes;
  std::vector<Key> keys;
};

TEST(KeyDecoderTest, KeysOfCommonTerminfoEntries) {
  const TerminfoCase cases[] = {
      {"linux",
       "\x1b[[A\x1b[[E\x1b[17~\x1b[1~\x1b[4~\x1b[G\x1b[D\x7f",
       {Ext(59), Ext(63), Ext(64), Ext(71), Ext(79), Ext(75), Chr(8)}},
      // No smkx: its cursor keys come in the normal mode; Backspace is ^H.
      {"vt220",
       "\x1b[A\x1bOP\x1b[17~\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x08",
       {Ext(72), Ext(59), Ext(64), Ext(71), Ext(79), Ext(82), Ext(83), Chr(8)}},
      {"screen",
       "\x1bOA\x1b[1~\x1b[4~\x1bOD\x1b[1;5D\x1b[1;5F\x7f",
       {Ext(72), Ext(71), Ext(79), Ext(75), Ext(115), Ext(117), Chr(8)}},
      {"tmux-256color",
       "\x1b[1~\x1b[4~\x1b[1;5C\x1b[6;5~\x1b[15~",
       {Ext(71), Ext(79), Ext(116), Ext(118), Ext(63)}},
      {"xterm-256color",
       "\x1bOH\x1bOF\x1b[1;5H\x1bOQ\x1b[2~",
       {Ext(71), Ext(79), Ext(119), Ext(60), Ext(82)}},
  };
  for (const TerminfoCase& c : cases) {
    SCOPED_TRACE(c.term);
    auto caps = TerminalCapabilities::FromTerminfo(c.term, -1);
    // The entry has to be installed on the machine that runs the test. The assertion also stops
    // the test before an empty result is dereferenced.
    ASSERT_TRUE(caps.has_value());
    std::vector<KeyString> keys = XtermKeyStrings();
    // Order matters: the entry's strings go behind the built-in ones so that they win where both
    // know the same bytes.
    keys.insert(keys.end(), caps->keys.begin(), caps->keys.end());
    KeyDecoder decoder(keys, true);
    EXPECT_EQ(DecodeAll(decoder, c.bytes), c.keys);
  }
}

// Whatever arrives, in whatever pieces: keys or nothing, and never a wait
// that outlives the timeout.
TEST(KeyDecoderTest, RandomBytesNeverStickOrCrash) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(437);
  // Three bytes in four come from this set of sequence starters, parameters, endings and UTF-8
  // pieces. Evenly random bytes would seldom get far into a sequence.
  const std::string alphabet = "\x1b[O;~1259ABDPH\x7f\x03\xc3\xa9\xe2\x94\x82zq^$";
  // Even rounds use the UTF-8 decoder, odd ones the other. Both live through the whole test, so
  // state left over from one round would carry into later ones.
  KeyDecoder decoders[] = {{XtermKeyStrings(), true}, {XtermKeyStrings(), false}};
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder& decoder = decoders[round % 2];
    std::string bytes;
    int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % alphabet.size()];
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
      // Pieces are 1 to 5 bytes long. The last may ask for more than is left, which substr cuts to
      // the end of the string.
      std::size_t piece = 1 + random() % 5;
      DecodeAll(decoder, std::string_view(bytes).substr(start, piece));
      start += piece;
    }
    decoder.Expire();
    while (decoder.Next()) {
    }
    EXPECT_FALSE(decoder.incomplete()) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace setupcnv
