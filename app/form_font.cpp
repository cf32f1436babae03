#include "app/form_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <cmath>

#include "app/sjis_text.h"

namespace tav1 {
namespace {

constexpr int kFormFontPoints = 10;
constexpr double kDefaultDotsPerInch = 96.0;

}  // namespace

QStringList FormFontFamilies() {
  return {
      FromSjis("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"),  // ＭＳ ゴシック
      QStringLiteral("MS Gothic"),
      // Debian's fonts-ipafont-gothic: the same metrics as the template's font.
      QStringLiteral("IPAGothic"),
      FromSjis("\x49\x50\x41\x83\x53\x83\x56\x83\x62\x83\x4E"),  // IPAゴシック
      QStringLiteral("Noto Sans Mono CJK JP"),
      QStringLiteral("Noto Sans CJK JP"),
  };
}

QFont FormFont(double dotsPerInch) {
  const QStringList installed = QFontDatabase::families();
  QString family = FormFontFamilies().back();
  for (const QString& candidate : FormFontFamilies()) {
    if (installed.contains(candidate)) {
      family = candidate;
      break;
    }
  }
  QFont font(family);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setStyleHint(QFont::Monospace);
  // A dialog font of n points is n * dpi / 72 pixels high, rounded to a whole pixel.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(kFormFontPoints * dotsPerInch / 72.0))));
  return font;
}

QFont FormFont() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return FormFont(screen != nullptr ? screen->logicalDotsPerInchY() : kDefaultDotsPerInch);
}

}  // namespace tav1
