// SjisValidator: refuses, as typed or pasted, any text with a character that Shift_JIS cannot
// hold, so the memo never receives a character it would have to replace by "?". Characters
// that other input methods produce in another Unicode form (〜 U+301C for ～ and the like)
// are first given the code page's form.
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
