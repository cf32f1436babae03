// Conversion between the memo lines' Shift_JIS bytes (code page 932) and Qt's text. The
// window's only place that converts Shift_JIS; native paths, messages and the form's texts
// are UTF-8 and use QString::fromUtf8 instead.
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
