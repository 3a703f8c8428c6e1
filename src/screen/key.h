#pragma once
// A key as the PC keyboard delivers it: a character key with one code, or an
// extended key (code 0 followed by a scan code).

#include <cstdint>
#include <string>

namespace setupcnv {

struct Key {
  bool extended = false;
  std::uint8_t code = 0;  // the character code, or the scan code of an extended key

  static constexpr Key Char(std::uint8_t c) { return {false, c}; }
  static constexpr Key Extended(std::uint8_t scan) { return {true, scan}; }

  // The text PollKey returns for this key: one character, or code 0 and the scan code.
  std::string Text() const {
    return extended ? std::string{'\0', static_cast<char>(code)}
                    : std::string(1, static_cast<char>(code));
  }

  friend constexpr bool operator==(Key, Key) = default;
};

// Scan codes of the extended keys the program knows by name.
namespace scan {
inline constexpr std::uint8_t kCtrlBreak = 0;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlIns = 146;
inline constexpr std::uint8_t kCtrlDel = 147;
}  // namespace scan

}  // namespace setupcnv
