/*
 * Text is walked one UTF-8 character at a time, and each decoded character is looked up in the
 * header's table by a linear search.
 */
#include "memo/char_mapping.h"

#include <optional>

#include "platform/unicode_text.h"

namespace tav1 {

char32_t MapInputCharacter(char32_t c) {
  for (const CharMapping& mapping : kInputCharMappings) {
    if (mapping.from == c) return mapping.to;
  }
  return c;
}

std::string MapInputCharacters(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<platform::Utf8Character> character = platform::DecodeUtf8At(utf8, i);
    if (!character) {
      // A byte that does not decode is copied alone and the scan resumes at the very next byte, so
      // a valid character right after it is still found and mapped.
      out += utf8[i++];
      continue;
    }
    const char32_t c = character->codePoint;
    const size_t length = character->length;
    const char32_t mapped = MapInputCharacter(c);
    if (mapped == c) {
      out.append(utf8.substr(i, length));
    } else {
      platform::AppendUtf8(out, mapped);
    }
    i += length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const std::optional<platform::Utf8Character> character = platform::DecodeUtf8At(text, i);
    if (!character) return false;
    i += character->length;
  }
  return true;
}

}  // namespace tav1
