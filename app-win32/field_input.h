// What the form's editable fields take from the user, on the Win32 edit control: a paste (Ctrl+V,
// Shift+Insert, the field's own menu) takes of the clipboard's text what Shift_JIS holds and
// what fits (memo/line_input.h), and a typed character that the field may not hold is refused
// with a beep. Cut, copy and undo stay the edit control's own, with Alt+Backspace as a second
// undo key. The wheel goes on to the form, which scrolls the grid.
#pragma once

#include <windows.h>

#include <string>

namespace tav1::win {

// Takes over the paste and the typed characters of an editable field of the form.
void AttachFieldInput(HWND field);

// Whether `text` runs past the part of `field` that shows text.
bool IsCutInField(HWND field, const std::wstring& text);

}  // namespace tav1::win
