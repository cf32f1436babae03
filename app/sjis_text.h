// Conversion between the system's Shift_JIS byte strings (code page 932) and Qt's text. The
// window's only place that converts text; native paths (UTF-8) use QString::fromUtf8 instead.
#pragma once

#include <QString>
#include <string>

namespace tav1 {

// Shift_JIS bytes to text. Bytes that form no Shift_JIS character are left out.
QString FromSjis(const std::string& sjis);

// Text to Shift_JIS bytes. Characters that Shift_JIS cannot hold are not expected here: the
// editable fields refuse them (SjisValidator); were one to arrive, it becomes the encoder's
// substitute byte.
std::string ToSjis(const QString& text);

// True when every character of `text` has a Shift_JIS encoding.
bool IsSjisEncodable(const QString& text);

}  // namespace tav1
