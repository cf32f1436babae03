#include "app/dialog_units.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QRawFont>
#include <cmath>
#include <cstdint>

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

// A signed 16-bit big-endian value of a font table; the caller has checked the length.
int TableInt16(const QByteArray& table, int offset) {
  const auto high = static_cast<unsigned char>(table[offset]);
  const auto low = static_cast<unsigned char>(table[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>((high << 8) | low));
}

// The height of the font's character cell, pixels: its typographic ascender plus descender
// (OS/2 table, bytes 68 to 71), each rounded to whole pixels. The template's font has a cell of
// exactly one em, and the fonts that stand in for it state the same cell there; the line height
// that Qt reports also holds the room a font keeps below the cell for low accents (IPA Gothic
// at 13 px: 14 px instead of 13). Fonts without a usable table fall back to that line height.
int CellHeight(const QFont& font) {
  constexpr int kTypoAscender = 68;
  constexpr int kTypoDescender = 70;
  const QRawFont raw = QRawFont::fromFont(font);
  if (raw.isValid() && raw.unitsPerEm() > 0) {
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= kTypoDescender + 2) {
      const int ascender = TableInt16(os2, kTypoAscender);
      const int descender = TableInt16(os2, kTypoDescender);
      if (ascender > 0 && descender <= 0) {
        const double scale = raw.pixelSize() / raw.unitsPerEm();
        return static_cast<int>(std::lround(ascender * scale) + std::lround(-descender * scale));
      }
    }
  }
  return QFontMetrics(font).height();
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
    : m_baseWidth(AverageCharWidth(QFontMetrics(font))), m_baseHeight(CellHeight(font)) {}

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
