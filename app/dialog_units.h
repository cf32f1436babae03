// DialogUnits: turns the form template's dialog units into pixels from the metrics of the
// form's font, the way the template's positions were meant: a horizontal unit is a quarter of
// the font's average character width, a vertical unit an eighth of the height of its character
// cell.
#pragma once

#include <QFont>
#include <QRect>

namespace tav1 {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseWidth, int baseHeight);

  int baseWidth() const { return m_baseWidth; }
  int baseHeight() const { return m_baseHeight; }

  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  // Converts the rectangle's edges, so that adjacent rectangles stay adjacent in pixels.
  QRect ToPixels(int x, int y, int width, int height) const;

 private:
  int m_baseWidth;   // average character width, pixels
  int m_baseHeight;  // character cell height, pixels
};

}  // namespace tav1
