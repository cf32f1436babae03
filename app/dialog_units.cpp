#include "app/dialog_units.h"

#include <QFontMetrics>

namespace tav1 {
namespace {

// value * numerator / denominator, rounded to the nearest integer (halves away from zero).
int ScaleRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

int AverageCharWidth(const QFontMetrics& metrics) {
  // The mean advance of the 52 Latin letters, rounded: the width the template's horizontal
  // units were laid out with.
  const int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return (extent / 26 + 1) / 2;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
    : m_baseWidth(AverageCharWidth(QFontMetrics(font))),
      m_baseHeight(QFontMetrics(font).height()) {}

DialogUnits::DialogUnits(int baseWidth, int baseHeight)
    : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}

int DialogUnits::ToPixelsX(int units) const { return ScaleRounded(units, m_baseWidth, 4); }

int DialogUnits::ToPixelsY(int units) const { return ScaleRounded(units, m_baseHeight, 8); }

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  const int left = ToPixelsX(x);
  const int top = ToPixelsY(y);
  return QRect(left, top, ToPixelsX(x + width) - left, ToPixelsY(y + height) - top);
}

}  // namespace tav1
