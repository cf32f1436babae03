/*
 * Moves an arc's record in either direction; the order of the calls, not of the declarations, is
 * the file layout.
 */
#include "format/data_enko.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataEnko, 0x80000001u)

void CDataEnko::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_ptCenter.Transfer(ar);
  ar.Transfer(m_dRadius);
  ar.Transfer(m_dStartAngle);
  ar.Transfer(m_dArcAngle);
  ar.Transfer(m_dTiltAngle);
  ar.Transfer(m_dFlatness);
  ar.Transfer(m_dwFullCircle);
}

}  // namespace jww
