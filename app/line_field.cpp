#include "app/line_field.h"

#include <QKeyEvent>

#include "app/sjis_validator.h"

namespace tav1 {

LineField::LineField(QWidget* parent) : QLineEdit(parent) {
  setValidator(new SjisValidator(this));
  setAcceptDrops(false);
}

void LineField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier) {
    if (!isReadOnly()) undo();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace tav1
