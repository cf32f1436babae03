#include "app/grid_scroll_bar.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cstdlib>

namespace tav1 {

GridScrollBar::GridScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

QAbstractSlider::SliderAction GridScrollBar::ActionAt(const QPoint& point) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  switch (style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, point, this)) {
    case QStyle::SC_ScrollBarSubLine: return SliderSingleStepSub;
    case QStyle::SC_ScrollBarAddLine: return SliderSingleStepAdd;
    case QStyle::SC_ScrollBarSubPage: return SliderPageStepSub;
    case QStyle::SC_ScrollBarAddPage: return SliderPageStepAdd;
    case QStyle::SC_ScrollBarSlider: return SliderMove;
    case QStyle::SC_ScrollBarFirst: return SliderToMinimum;
    case QStyle::SC_ScrollBarLast: return SliderToMaximum;
    default: return SliderNoAction;
  }
}

void GridScrollBar::mousePressEvent(QMouseEvent* event) {
  // With an empty range QScrollBar takes no press at all: report it as its action here.
  if (minimum() == maximum() && event->button() == Qt::LeftButton) {
    const SliderAction action = ActionAt(event->position().toPoint());
    if (action != SliderNoAction) triggerAction(action);
    event->accept();
    return;
  }
  QScrollBar::mousePressEvent(event);
}

void GridScrollBar::wheelEvent(QWheelEvent* event) {
  // One row a notch, as over the rest of the grid and as the Win32 window has it.
  const int notches = event->angleDelta().y() / 120;
  for (int step = 0; step < std::abs(notches); ++step) {
    triggerAction(notches > 0 ? SliderSingleStepSub : SliderSingleStepAdd);
  }
  event->accept();
}

}  // namespace tav1
