#pragma once
// The encoding the host writes its file names in: the locale's, as the
// environment sets it (LC_ALL, LC_CTYPE, LANG), and never through the
// process's own locale, which the rest of the program keeps at "C".
//
// Names typed at the prompt are code page 437 characters; a file that a user
// sees as café.txt in a UTF-8 terminal is held by the host as the bytes of
// that UTF-8. This is how the two meet: code page 437 written in the host's
// encoding, host names read back as code page 437, and a name given on a
// command line turned into what a user would type at the prompt. The C locale
// (ASCII) keeps bytes as they are: none from 0x80 up is a character there.

#include <locale.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setupcnv {

class HostEncoding {
 public:
  // The locale `locale_name` names ("" for the environment's); the C locale
  // when that one is not installed, as the C library itself falls back.
  explicit HostEncoding(const char* locale_name);
  ~HostEncoding();
  HostEncoding(const HostEncoding&) = delete;
  HostEncoding& operator=(const HostEncoding&) = delete;

  // The environment's, asked once.
  static const HostEncoding& OfEnvironment();

  // The locale's name for its encoding: "UTF-8", "ANSI_X3.4-1968" for C.
  const std::string& codeset() const { return codeset_; }
  bool utf8() const { return utf8_; }
  // The C locale's ASCII: names are looked for byte for byte, and a character
  // from 0x80 up is no character of this encoding to be missing from it.
  bool keeps_bytes() const { return keeps_bytes_; }

  // `cp437` with each character from 0x80 up written in this encoding (bytes
  // below stay as they are: every encoding a Linux locale uses is ASCII
  // there). Nothing when a character has no form here; `missing`, when given,
  // then holds the first such code.
  std::optional<std::string> FromCp437(std::string_view cp437,
                                       std::uint8_t* missing = nullptr) const;

  // `host` read in this encoding, each character as its code page 437 code;
  // nothing when a byte sequence is not valid here or a character has no code.
  std::optional<std::string> ToCp437(std::string_view host) const;

  // A text in this encoding (an argument as a shell passes it) as the prompt
  // takes it when a user types it in a terminal of this locale: in UTF-8 each
  // character becomes its code page 437 code and what has none, or is no valid
  // UTF-8, is left out, as the terminal's keys leave it out; in any other
  // locale each byte is the key of its code. `left_out`, when given, counts
  // the characters and the stray bytes left out.
  std::string AsTyped(std::string_view host, std::size_t* left_out = nullptr) const;

 private:
  // One character of `host` from its front: its length in bytes and its code
  // page 437 code, or a length of 0 when the front holds no valid character of
  // this encoding, and no code when the character has none.
  struct Decoded {
    std::size_t length = 0;
    std::optional<std::uint8_t> code;
  };
  Decoded DecodeFront(std::string_view host) const;

  locale_t locale_;
  std::string codeset_;
  bool utf8_ = false;
  bool keeps_bytes_ = false;
};

}  // namespace setupcnv
