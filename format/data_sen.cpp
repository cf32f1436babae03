/*
 * Moves a line's record in either direction: base attributes, start point, end point.
 */
#include "format/data_sen.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataSen, 0x80000001u)

void CDataSen::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_ptStart.Transfer(ar);
  m_ptEnd.Transfer(ar);
}

}  // namespace jww
