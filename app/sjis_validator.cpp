#include "app/sjis_validator.h"

#include "app/sjis_text.h"

namespace tav1 {

SjisValidator::SjisValidator(QObject* parent) : QValidator(parent) {}

QValidator::State SjisValidator::validate(QString& input, int& /*pos*/) const {
  return IsSjisEncodable(input) ? Acceptable : Invalid;
}

}  // namespace tav1
