#include "format/data_solid.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataSolid, 0x80000001u)

void CDataSolid::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_pt1.Transfer(ar);
  m_pt2.Transfer(ar);
  m_pt3.Transfer(ar);
  m_pt4.Transfer(ar);
  // The pen colour just read or written decides, so a load and a save agree.
  if (m_wPenColor == kOwnColorPenColor) ar.Transfer(m_dwColor);
}

}  // namespace jww
