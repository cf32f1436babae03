// Byte strings for format tests, written out by hand from the format's rules:
//   Bytes({0xFF, 0xFF, 0x01, 0x00}) + "CDataSen" + Word(3)
// Shared by every test that builds or checks file contents byte for byte; Hex() prints a
// byte string readably in failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tav1::test {

inline std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  bytes.reserve(values.size());
  for (const unsigned value : values) bytes += static_cast<char>(value & 0xFF);
  return bytes;
}

// Little-endian WORD and DWORD.
inline std::string Word(uint16_t value) {
  return Bytes({value & 0xFFu, static_cast<unsigned>(value >> 8)});
}
inline std::string DWord(uint32_t value) {
  return Bytes({value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu, value >> 24});
}

inline std::string Repeat(std::string_view piece, size_t times) {
  std::string bytes;
  bytes.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) bytes += piece;
  return bytes;
}

// "FF FE 00 41"; long strings are cut after `limit` bytes with the total length added.
inline std::string Hex(std::string_view bytes, size_t limit = 64) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (i > 0) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  if (bytes.size() > limit) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace tav1::test
