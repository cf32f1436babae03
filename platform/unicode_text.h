// UTF-8 and UTF-16 conversions of the platform layer's own: the command line, the Windows file
// names (UTF-16 at the API, UTF-8 inside) and the Shift_JIS layer share them, so every platform
// takes a malformed sequence apart the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code point of the well-formed UTF-8 sequence at `text[at]`, with its length in bytes;
// nothing for a malformed one (overlong, a surrogate, beyond U+10FFFF, cut off).
struct Utf8Character {
  char32_t codePoint;
  size_t length;
};
std::optional<Utf8Character> DecodeUtf8At(std::string_view text, size_t at);

// How many bytes at `text[at]` count as one refused character: a whole well-formed sequence,
// or of a malformed one the longest start that could still have become a character (so a
// sequence cut off at the end is one character, and a stray byte is one).
size_t RefusedUtf8Length(std::string_view text, size_t at);

// UTF-8 to UTF-16; nothing when the text is not well-formed UTF-8.
std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8; a surrogate without its pair becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
