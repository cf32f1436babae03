// The form's font: the template's "ＭＳ ゴシック" 10 pt where it is installed, otherwise a
// Japanese monospace font of the same build, so that half- and full-width texts keep their
// proportions.
#pragma once

#include <QFont>

namespace tav1 {

QFont FormFont();

}  // namespace tav1
