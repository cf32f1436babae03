// SjisValidator: refuses, as typed or pasted, any text with a character that Shift_JIS cannot
// hold, so the memo never receives a character it would have to replace by "?".
#pragma once

#include <QValidator>

namespace tav1 {

class SjisValidator : public QValidator {
  Q_OBJECT

 public:
  explicit SjisValidator(QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;
};

}  // namespace tav1
