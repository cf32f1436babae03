// The one conversion between the Shift_JIS (code page 932) bytes the drawings and the memo
// logic hold and Unicode: the UTF-8 of the terminal, arguments, tables and messages, and the
// UTF-16 of the windows. One policy everywhere: bytes that form no Shift_JIS character read
// as U+FFFD; text goes to Shift_JIS only when every character is held exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "format/archive_string.h"

namespace tav1 {

// Shift_JIS bytes to UTF-8. Bytes that do not form a Shift_JIS character become U+FFFD, so
// the result is always valid UTF-8.
std::string Utf8FromSjis(std::string_view sjis);

// A drawing's string in UTF-8, whether it holds Shift_JIS bytes or 16-bit characters. A lone
// surrogate becomes U+FFFD.
std::string Utf8FromArchiveString(const jww::ArchiveString& text);

struct SjisEncoding {
  std::string bytes;     // the Shift_JIS text; meaningful only when complete
  bool complete = true;  // the input was valid UTF-8 and Shift_JIS holds every character
  bool validUtf8 = true;
  std::string firstUnheld;  // UTF-8 of the first character Shift_JIS cannot hold, if any
};

// UTF-8 text to Shift_JIS bytes, telling whether every character could be held.
SjisEncoding SjisFromUtf8(std::string_view utf8);

// Shift_JIS bytes to UTF-16 (the windows' text), U+FFFD for bytes that form no character.
std::u16string Utf16FromSjis(std::string_view sjis);
// UTF-16 text to Shift_JIS, only when Shift_JIS holds every character exactly (a zero unit
// converts as the zero byte); nothing otherwise.
std::optional<std::string> SjisFromUtf16(std::u16string_view text);

}  // namespace tav1
