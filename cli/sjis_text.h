// Conversion between the Shift_JIS (code page 932) bytes the drawings and the memo logic hold
// and the UTF-8 text of the terminal, of arguments and of JSON reports.
#pragma once

#include <string>
#include <string_view>

#include "format/archive_string.h"

namespace jwwmemo {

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

}  // namespace jwwmemo
