#include "app/sjis_validator.h"

#include <utility>

#include "memo/char_mapping.h"
#include "memo/line_input.h"

namespace tav1 {

SjisValidator::SjisValidator(QObject* parent, std::function<bool(const QString&)> fits)
    : QValidator(parent), m_fits(std::move(fits)) {}

QValidator::State SjisValidator::validate(QString& input, int& /*pos*/) const {
  // Characters that other input methods give in another form take the code page's form
  // (each one a single UTF-16 unit, so the cursor stays where it was).
  for (QChar& c : input) {
    if (!c.isSurrogate()) c = QChar(static_cast<char16_t>(MapInputCharacter(c.unicode())));
  }
  if (!LineFieldTakes(input.toStdU16String())) return Invalid;
  if (m_fits && !m_fits(input)) return Invalid;
  return Acceptable;
}

}  // namespace tav1
