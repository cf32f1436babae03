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

// The byte length of the Shift_JIS character at the start of `bytes`: 1 or 2, or 0 when a
// lead byte has no trail byte after it.
size_t SjisCharacterLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  if (!isLead) return 1;
  if (bytes.size() < 2) return 0;
  const auto trail = static_cast<unsigned char>(bytes[1]);
  return trail >= 0x40 && trail <= 0xFC && trail != 0x7F ? 2 : 0;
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
  QString text = decoder.decode(BytesOf(sjis));
  if (decoder.hasError()) {
    // The converter marks a bad byte with U+001A, a character a memo may hold, or drops a
    // lead byte at the end; decode character by character to mark each bad one with U+FFFD.
    text.clear();
    for (size_t i = 0; i < sjis.size();) {
      const size_t length = SjisCharacterLength(sjis.substr(i));
      QStringDecoder characterDecoder(kCodePage, QStringDecoder::Flag::Stateless);
      const QString character = characterDecoder.decode(BytesOf(sjis.substr(i, length)));
      const bool bad = length == 0 || characterDecoder.hasError();
      text += bad ? QString(QChar::ReplacementCharacter) : character;
      i += length == 0 ? 1 : length;
    }
  }
  return text.toUtf8().toStdString();
}

std::string Utf8FromArchiveString(const jww::ArchiveString& text) {
  if (!text.IsUtf16()) return Utf8FromSjis(text.Sjis());
  QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder.decode(BytesOf(text.StoredBytes()));
  return decoded.toUtf8().toStdString();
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
