/*
 * Moves the attribute record that begins an entity record, field by field in file order; the
 * drawing version in the global header decides its length.
 */
#include "format/data.h"

#include "format/archive.h"
#include "format/exceptions.h"
#include "format/kiso.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CData, 0x80000001u)

namespace {
constexpr char kNoText[] = "\x8E\xB8\x94\x73";  // 失敗
}  // namespace

void CPoint2D::Transfer(CArchive& ar) {
  ar.Transfer(x);
  ar.Transfer(y);
}

uint32_t DrawingVersion() {
  if (g_pKiso == nullptr) {
    throw CNotSupportedException("an entity record was read or written without a drawing header");
  }
  return g_pKiso->m_nVersion;
}

void CData::Serialize(CArchive& ar) {
  ar.Transfer(m_dwGroup);
  ar.Transfer(m_byPenStyle);
  ar.Transfer(m_wPenColor);
  // A version 350 record goes straight on to the layer; reading a width there would shift the
  // later fields by two bytes.
  if (DrawingVersion() >= kVersionPenWidth) ar.Transfer(m_wPenWidth);
  ar.Transfer(m_wLayer);
  ar.Transfer(m_wLayerGroup);
  ar.Transfer(m_wFlags);
}

ArchiveString CData::GetMoji() const { return kNoText; }

void CData::SetMoji(ArchiveString) {}

}  // namespace jww
