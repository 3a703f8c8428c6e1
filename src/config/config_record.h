#pragma once
// The suite's configuration record: the first 106 bytes of fwconfig.sys. Only
// the fields below mean anything to this program; the rest is carried as read.

#include <array>
#include <cstdint>
#include <string_view>

namespace setupcnv {

inline constexpr int kConfigRecordLength = 106;
inline constexpr std::string_view kConfigFileName = "fwconfig.sys";  // in the working directory

struct ConfigRecord {
  std::array<std::uint8_t, kConfigRecordLength> bytes{};

  // Texts keep every byte of their field, zero bytes included.
  std::string_view RootDir() const { return Text(0, 20); }
  std::string_view SubDir() const { return Text(20, 2); }
  std::uint8_t DefaultCode() const { return bytes[48]; }
  std::uint8_t AlternateCode() const { return bytes[49]; }
  std::int16_t SetupStamp() const {
    return static_cast<std::int16_t>(bytes[88] | (bytes[89] << 8));
  }

 private:
  std::string_view Text(int offset, int width) const {
    return {reinterpret_cast<const char*>(bytes.data()) + offset, static_cast<std::size_t>(width)};
  }
};

}  // namespace setupcnv
