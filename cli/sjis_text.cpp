#include "cli/sjis_text.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace jwwmemo {
namespace {

// ICU's name for Microsoft's Shift_JIS: it holds the NEC and IBM extensions that drawings
// written on Windows use.
constexpr const char* kCodePage = "windows-31j";

QByteArrayView BytesOf(std::string_view text) {
  return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

bool HoldsCharacter(const QString& character) {
  QStringEncoder encoder(kCodePage, QStringEncoder::Flag::Stateless);
  const QByteArray ignored = encoder.encode(character);
  return !encoder.hasError();
}

// The first character (a whole surrogate pair where there is one) that Shift_JIS cannot hold.
std::string FirstUnheldCharacter(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QString character = text.mid(i, length);
    if (!HoldsCharacter(character)) return character.toUtf8().toStdString();
    i += length;
  }
  return {};
}

}  // namespace

std::string Utf8FromSjis(std::string_view sjis) {
  QStringDecoder decoder(kCodePage, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(BytesOf(sjis));
  return text.toUtf8().toStdString();
}

SjisEncoding SjisFromUtf8(std::string_view utf8) {
  SjisEncoding result;
  QStringDecoder utf8Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8Decoder.decode(BytesOf(utf8));
  if (utf8Decoder.hasError()) {
    result.complete = false;
    result.validUtf8 = false;
    return result;
  }

  QStringEncoder encoder(kCodePage, QStringEncoder::Flag::Stateless);
  const QByteArray sjis = encoder.encode(text);
  result.bytes = sjis.toStdString();
  if (encoder.hasError()) {
    result.complete = false;
    result.firstUnheld = FirstUnheldCharacter(text);
  }
  return result;
}

}  // namespace jwwmemo
