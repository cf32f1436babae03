// The command line's text conversions, on the platform layer's Shift_JIS codec (iconv on
// POSIX, code page 932 on Windows, the same bytes on both) and its own UTF-8 and UTF-16.
#include "cli/sjis_text.h"

#include <optional>

#include "format/text_encoding.h"
#include "format/unicode_text.h"

namespace jwwmemo {

std::string Utf8FromSjis(std::string_view sjis) {
  return jww::Utf8FromUtf16(jww::Utf16FromMultiByte(sjis));
}

std::string Utf8FromArchiveString(const jww::ArchiveString& text) {
  if (!text.IsUtf16()) return Utf8FromSjis(text.Sjis());
  return jww::Utf8FromUtf16(text.Utf16());
}

SjisEncoding SjisFromUtf8(std::string_view utf8) {
  SjisEncoding result;
  const std::optional<std::u16string> text = jww::Utf16FromUtf8(utf8);
  if (!text) {
    result.complete = false;
    result.validUtf8 = false;
    return result;
  }
  if (std::optional<std::string> sjis = jww::ExactMultiByteFromUtf16(*text)) {
    result.bytes = std::move(*sjis);
    return result;
  }
  // Character by character, to name the first one Shift_JIS cannot hold; a zero character
  // converts as the zero byte.
  result.complete = false;
  for (size_t i = 0; i < text->size();) {
    const bool pair = (*text)[i] >= 0xD800 && (*text)[i] <= 0xDBFF && i + 1 < text->size() &&
                      (*text)[i + 1] >= 0xDC00 && (*text)[i + 1] <= 0xDFFF;
    const std::u16string_view character(text->data() + i, pair ? 2 : 1);
    if (character[0] == u'\0') {
      result.bytes += '\0';
    } else if (const std::optional<std::string> bytes = jww::ExactMultiByteFromUtf16(character)) {
      result.bytes += *bytes;
    } else {
      result.firstUnheld = jww::Utf8FromUtf16(character);
      return result;
    }
    i += character.size();
  }
  result.complete = true;
  return result;
}

}  // namespace jwwmemo
