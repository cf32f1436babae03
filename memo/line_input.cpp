/*
 * Measures text by converting it to Shift_JIS and counting the bytes, and rests the field's limit
 * checks and the filtering of a paste on that one measure.
 */
#include "memo/line_input.h"

#include "memo/char_mapping.h"
#include "memo/sjis_text.h"

namespace tav1 {

std::optional<size_t> SjisLength(std::u16string_view text) {
  const std::optional<SjisText> sjis = SjisFromUtf16(text);
  if (!sjis) return std::nullopt;
  return sjis->size();
}

bool LineFieldTakes(std::u16string_view text) {
  const std::optional<size_t> length = SjisLength(text);
  return length && *length <= kLineFieldMaxBytes;
}

size_t LineFieldRoom(std::u16string_view kept) {
  const std::optional<size_t> length = SjisLength(kept);
  // Tested before the subtraction, which is unsigned and would wrap for a line already longer than
  // the limit.
  if (!length || *length >= kLineFieldMaxBytes) return 0;
  return kLineFieldMaxBytes - *length;
}

std::u16string PastableText(std::u16string_view pasted, size_t roomBytes) {
  std::u16string taken;
  size_t used = 0;
  for (size_t i = 0; i < pasted.size();) {
    const char16_t unit = pasted[i];
    if (unit == u'\r' || unit == u'\n') break;
    // A surrogate pair is taken as one character, so it is never cut in half.
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < pasted.size() &&
                      pasted[i + 1] >= 0xDC00 && pasted[i + 1] <= 0xDFFF;
    const size_t units = pair ? 2 : 1;
    std::u16string character(pasted.substr(i, units));
    i += units;
    if (!pair) character[0] = static_cast<char16_t>(MapInputCharacter(character[0]));
    if (character[0] == u'\0') continue;
    const std::optional<size_t> bytes = SjisLength(character);
    if (!bytes) continue;  // a character Shift_JIS cannot hold is left out
    // The first character that doesn't fit ends the paste: with 3 bytes of room, "あいa" gives only
    // "あ", though "a" alone would still fit.
    if (used + *bytes > roomBytes) break;
    used += *bytes;
    taken += character;
  }
  return taken;
}

}  // namespace tav1
