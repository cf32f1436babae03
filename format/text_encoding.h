// The two conversions into the system's multibyte code page (Shift_JIS, code page 932) that
// the format and the memo logic need. A platform service: iconv's "CP932" on this platform.
// The window and the command line convert their own text with Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jww {

// UTF-16 code units (as read from a marked archive string) to Shift_JIS, only when the
// conversion is exact: converted back, the Shift_JIS text gives the same units again.
// Nothing for text with a character code page 932 lacks (Hangul, emoji, "€"), one that it
// holds only as another character (a one-way mapping such as "¥" to "\"), a surrogate
// without its pair, or a zero unit anywhere.
std::optional<std::string> ExactMultiByteFromUtf16(std::u16string_view text);

// Native path text (UTF-8 here) to Shift_JIS, for messages that name a file; characters that
// Shift_JIS cannot hold become '?'.
std::string MultiByteFromNative(std::string_view nativeText);

}  // namespace jww
