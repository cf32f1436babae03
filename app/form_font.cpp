#include "app/form_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <cmath>

namespace tav1 {
namespace {

constexpr int kFormFontPoints = 10;
constexpr double kDefaultDotsPerInch = 96.0;

}  // namespace

QStringList FormFontFamilies() {
  return {
      QStringLiteral("ＭＳ ゴシック"),
      QStringLiteral("MS Gothic"),
      // Debian's fonts-ipafont-gothic: the same metrics as the template's font.
      QStringLiteral("IPAGothic"),
      QStringLiteral("IPAゴシック"),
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
