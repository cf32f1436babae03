/*
 * Moves an insertion's record in either direction: base attributes, then point, scales, angle and
 * definition number.
 */
#include "format/data_block.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataBlock, 0x80000001u)

void CDataBlock::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_ptBase.Transfer(ar);
  ar.Transfer(m_dScaleX);
  ar.Transfer(m_dScaleY);
  ar.Transfer(m_dAngle);
  ar.Transfer(m_dwNumber);
}

}  // namespace jww
