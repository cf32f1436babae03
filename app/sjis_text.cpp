/*
 * Converts by way of UTF-16; where SjisFromUtf16 gives no result, ToSjis falls back to the
 * platform's conversion of the UTF-8 bytes, while IsSjisEncodable answers false.
 */
#include "app/sjis_text.h"

#include <optional>

#include "platform/text_encoding.h"
#include "memo/sjis_text.h"

namespace tav1 {

QString FromSjis(const SjisText& sjis) { return QString::fromStdU16String(Utf16FromSjis(sjis)); }

SjisText ToSjis(const QString& text) {
  if (std::optional<SjisText> sjis = SjisFromUtf16(text.toStdU16String())) return *sjis;
  return SjisText(platform::MultiByteFromNative(text.toStdString()));
}

bool IsSjisEncodable(const QString& text) {
  return SjisFromUtf16(text.toStdU16String()).has_value();
}

}  // namespace tav1
