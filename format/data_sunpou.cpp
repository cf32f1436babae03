/*
 * Moves a dimension's record in either direction through one sequence of calls, so the statement
 * order here is the byte order in the file.
 */
#include "format/data_sunpou.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataSunpou, 0x80000001u)

void CDataSunpou::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  m_line.Serialize(ar);
  m_text.Serialize(ar);
  if (DrawingVersion() >= kVersionAuxiliaries) {
    ar.Transfer(m_wMode);
    m_auxLine1.Serialize(ar);
    m_auxLine2.Serialize(ar);
    m_point1.Serialize(ar);
    m_point2.Serialize(ar);
    m_auxPoint1.Serialize(ar);
    m_auxPoint2.Serialize(ar);
  }
}

}  // namespace jww
