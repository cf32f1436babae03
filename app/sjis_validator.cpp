#include "app/sjis_validator.h"

#include "app/sjis_text.h"
#include "memo/char_mapping.h"

namespace tav1 {

SjisValidator::SjisValidator(QObject* parent) : QValidator(parent) {}

QValidator::State SjisValidator::validate(QString& input, int& /*pos*/) const {
  // Characters that other input methods give in another form take the code page's form
  // (each one a single UTF-16 unit, so the cursor stays where it was).
  for (QChar& c : input) {
    if (!c.isSurrogate()) c = QChar(static_cast<char16_t>(MapInputCharacter(c.unicode())));
  }
  return IsSjisEncodable(input) ? Acceptable : Invalid;
}

}  // namespace tav1
