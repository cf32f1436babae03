// The memo form's dialog template in memory (DLGTEMPLATEEX), built from the shared form
// template, so that the dialog manager lays the form out in dialog units of its font
// "ＭＳ ゴシック" 10 pt exactly as the original dialog resource was laid out.
#pragma once

#include <windows.h>

#include <vector>

namespace tav1::win {

// The template's bytes, DWORD-aligned; hand data() to CreateDialogIndirectParamW.
std::vector<DWORD> BuildFormDialogTemplate();

// The window styles of one control of the form (the template's style bits in Win32 terms).
struct Win32Styles {
  DWORD style;
  DWORD exStyle;
};

}  // namespace tav1::win
