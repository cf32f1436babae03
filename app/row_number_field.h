// RowNumberField: the read-only, right-aligned field that numbers a grid row. The template makes
// it only a character or two wide, so a number that would not fit is drawn in a smaller size
// rather than cut.
#pragma once

#include <QLabel>

namespace tav1 {

class RowNumberField : public QLabel {
  Q_OBJECT

 public:
  explicit RowNumberField(QWidget* parent = nullptr);

  void SetNumber(int number);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitText();
};

}  // namespace tav1
