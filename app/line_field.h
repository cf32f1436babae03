// LineField: an editable field of the form. Takes only text that Shift_JIS can hold, keeps the
// platform's keyboard editing (cut, copy, paste, undo) and adds Alt+Backspace as a second undo
// key, as the Windows edit control has it. File drops go past it to the window.
#pragma once

#include <QLineEdit>

namespace tav1 {

class LineField : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineField(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tav1
