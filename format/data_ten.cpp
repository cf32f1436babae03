#include "format/data_ten.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataTen, 0x80000001u)

void CDataTen::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_ptPos.Transfer(ar);
  ar.Transfer(m_dwTemporary);
  // The pen style just read or written decides, so a load and a save agree.
  if (m_byPenStyle == kMarkerPenStyle) {
    ar.Transfer(m_dwCode);
    ar.Transfer(m_dAngle);
    ar.Transfer(m_dScale);
  }
}

}  // namespace jww
