// The conversions between the system's multibyte code page (Shift_JIS, code page 932) and
// Unicode. A platform service: iconv's "CP932" on POSIX, the Windows API's code page 932 on
// Windows, which follows iconv where the two differ, so both give the same bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 code units (as read from a marked archive string) to Shift_JIS, only when the
// conversion is exact: converted back, the Shift_JIS text gives the same units again.
// Nothing for text with a character code page 932 lacks (Hangul, emoji, "€"), one that it
// holds only as another character (a one-way mapping such as "¥" to "\"), a surrogate
// without its pair, or a zero unit anywhere.
std::optional<std::string> ExactMultiByteFromUtf16(std::u16string_view text);

// Native path text (UTF-8 here) to Shift_JIS, for messages that name a file; characters that
// Shift_JIS cannot hold become '?'.
std::string MultiByteFromNative(std::string_view nativeText);

// The bytes that begin a two-byte Shift_JIS character, and those that can end one.
inline bool IsSjisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
inline bool IsSjisTrailByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The byte length of the Shift_JIS character at the start of `bytes` (not empty): 1 or 2, or 0
// when a lead byte has no trail byte after it.
inline size_t SjisCharacterLength(std::string_view bytes) {
  if (!IsSjisLeadByte(static_cast<unsigned char>(bytes[0]))) return 1;
  if (bytes.size() < 2) return 0;
  return IsSjisTrailByte(static_cast<unsigned char>(bytes[1])) ? 2 : 0;
}

// Shift_JIS to UTF-16. Bytes that do not form a character of code page 932 become U+FFFD: a
// lead byte without a trail byte after it counts alone, an undefined pair counts as one.
std::u16string Utf16FromMultiByte(std::string_view sjis);

}  // namespace platform
