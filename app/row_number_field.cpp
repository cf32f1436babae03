#include "app/row_number_field.h"

#include <QFontInfo>
#include <QFontMetrics>

namespace tav1 {
namespace {
constexpr int kSmallestPixelSize = 6;
}

RowNumberField::RowNumberField(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setMargin(0);
  setIndent(0);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::TabFocus);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void RowNumberField::SetNumber(int number) {
  setText(QString::number(number));
  FitText();
}

void RowNumberField::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  FitText();
}

void RowNumberField::FitText() {
  QFont fitted = parentWidget() != nullptr ? parentWidget()->font() : font();
  const int room = contentsRect().width();
  int pixelSize = QFontInfo(fitted).pixelSize();
  while (QFontMetrics(fitted).horizontalAdvance(text()) > room && pixelSize > kSmallestPixelSize) {
    --pixelSize;
    fitted.setPixelSize(pixelSize);
  }
  setFont(fitted);
}

}  // namespace tav1
