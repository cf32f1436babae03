#include "app/form_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include "app/sjis_text.h"

namespace tav1 {

QFont FormFont() {
  const QString templateFamily =
      FromSjis("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");  // ＭＳ ゴシック
  const QString family = QFontDatabase::families().contains(templateFamily)
                             ? templateFamily
                             : QStringLiteral("Noto Sans Mono CJK JP");
  QFont font(family, 10, QFont::Normal, false);
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace tav1
