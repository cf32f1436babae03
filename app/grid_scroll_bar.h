// GridScrollBar: the grid's vertical scroll bar. Every press on its arrows, trough or thumb and
// every wheel notch over it is reported as an action (actionTriggered), also when the bar
// cannot move: the grid's scroll handler must run then too, to bring a top row that a delete
// left past the range back within it. A plain QScrollBar ignores presses while its range is
// empty and scrolls several rows a wheel notch.
#pragma once

#include <QScrollBar>

namespace tav1 {

class GridScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit GridScrollBar(QWidget* parent = nullptr);

  // The action of a press at `point` (in the bar's coordinates): an arrow, the trough above or
  // below the thumb, or the thumb; SliderNoAction elsewhere.
  SliderAction ActionAt(const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace tav1
