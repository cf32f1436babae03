// SjisValidator: refuses, as typed or pasted, any text that a line field may not hold: a
// character that Shift_JIS cannot hold (so the memo never receives a character it would have
// to replace by "?"), more than the field's byte limit (memo/line_input.h), and, in a field that
// holds only what fits its width, text wider than the field. Characters that other input
// methods produce in another Unicode form (〜 U+301C for ～ and the like) are first given the
// code page's form.
#pragma once

#include <QValidator>
#include <functional>

namespace tav1 {

class SjisValidator : public QValidator {
  Q_OBJECT

 public:
  // `fits`, when given, also has to accept the text.
  explicit SjisValidator(QObject* parent = nullptr,
                         std::function<bool(const QString&)> fits = nullptr);

  State validate(QString& input, int& pos) const override;

 private:
  std::function<bool(const QString&)> m_fits;
};

}  // namespace tav1
