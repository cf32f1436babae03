// Conversion between the system's Shift_JIS byte strings (code page 932) and Qt's text, by
// the core's one codec (memo/sjis_text.h). The window's only place that converts memo text;
// native paths (UTF-8) use QString::fromUtf8 instead.
#pragma once

#include <QString>
#include <string>

namespace tav1 {

// Shift_JIS bytes to text. Bytes that form no Shift_JIS character read as U+FFFD.
QString FromSjis(const std::string& sjis);

// Text to Shift_JIS bytes. Characters that Shift_JIS cannot hold exactly are not expected
// here: the editable fields refuse them (SjisValidator); were one to arrive, it becomes "?".
std::string ToSjis(const QString& text);

// True when Shift_JIS holds every character of `text` exactly.
bool IsSjisEncodable(const QString& text);

}  // namespace tav1
