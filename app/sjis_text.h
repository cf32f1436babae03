// Conversion between the memo lines' Shift_JIS bytes (code page 932) and Qt's text, by the
// core's one codec (memo/sjis_text.h). The window's only place that converts memo text;
// native paths, messages and the form's texts are UTF-8 and use QString::fromUtf8 instead.
#pragma once

#include <QString>

#include "memo/sjis_text.h"

namespace tav1 {

// Shift_JIS text to Qt's. Bytes that form no Shift_JIS character read as U+FFFD.
QString FromSjis(const SjisText& sjis);

// Qt's text to Shift_JIS. Characters that Shift_JIS cannot hold exactly are not expected
// here: the editable fields refuse them (SjisValidator); were one to arrive, it becomes "?".
SjisText ToSjis(const QString& text);

// True when Shift_JIS holds every character of `text` exactly.
bool IsSjisEncodable(const QString& text);

}  // namespace tav1
