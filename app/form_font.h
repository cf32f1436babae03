// The form's font: the template's "ＭＳ ゴシック" 10 pt where it is installed, otherwise IPA Gothic,
// which is drawn to the same metrics (half-width characters half an em wide, full-width ones one
// em, the character cell one em high), and only then another Japanese font of the same build.
// The size is the template's 10 pt at the screen's resolution, rounded to whole pixels as the
// original platform sizes a dialog font (13 px at 96 dpi).
#pragma once

#include <QFont>
#include <QStringList>

namespace tav1 {

// The families the form's font is taken from, the first installed one wins.
QStringList FormFontFamilies();

// The form's font at `dotsPerInch`; without it, at the primary screen's logical resolution.
QFont FormFont();
QFont FormFont(double dotsPerInch);

}  // namespace tav1
