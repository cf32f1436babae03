// RowNumberField: the read-only, right-aligned field that numbers a grid row. The template makes
// it two characters wide; a longer number keeps the form font's size and is cut at the left,
// so that its last digits, which tell the rows apart, stay readable.
#pragma once

#include <QLabel>

namespace tav1 {

class RowNumberField : public QLabel {
  Q_OBJECT

 public:
  explicit RowNumberField(QWidget* parent = nullptr);

  void SetNumber(int number);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tav1
