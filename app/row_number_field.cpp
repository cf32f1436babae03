#include "app/row_number_field.h"

#include <QPainter>

namespace tav1 {

RowNumberField::RowNumberField(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setMargin(0);
  setIndent(0);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::TabFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void RowNumberField::SetNumber(int number) { setText(QString::number(number)); }

void RowNumberField::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  drawFrame(&painter);
  // Right-aligned in the frame; what does not fit runs out at the left and is cut there.
  const QRect room = contentsRect();
  painter.setClipRect(room);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   text());
}

}  // namespace tav1
