#include "app/sjis_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tav1 {
namespace {

// Windows' code page 932, the Shift_JIS variant with the NEC and IBM extensions that JWW files
// and their file names use.
constexpr const char* kCodePage932 = "windows-31j";

}  // namespace

QString FromSjis(const std::string& sjis) {
  QStringDecoder decoder(kCodePage932);
  return decoder.decode(QByteArrayView(sjis.data(), static_cast<qsizetype>(sjis.size())));
}

std::string ToSjis(const QString& text) {
  QStringEncoder encoder(kCodePage932);
  const QByteArray bytes = encoder.encode(text);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool IsSjisEncodable(const QString& text) {
  QStringEncoder encoder(kCodePage932);
  const QByteArray bytes = encoder.encode(text);
  return !encoder.hasError();
}

}  // namespace tav1
