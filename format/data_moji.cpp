/*
 * Moves a text's record in either direction and keeps two unsaved state words in step with it.
 */
#include "format/data_moji.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataMoji, 0x80000001u)

void CDataMoji::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_dwTouched = m_dwTouchedPrev;
    CData::Serialize(ar);
  } else {
    CData::Serialize(ar);
    m_dwTouchedPrev = m_dwTouched;
  }
  // A load that found 0 ends with 1 here and 0 kept; a store goes back to 0, then 1.
  m_dwTouched = 1;
  m_ptStart.Transfer(ar);
  m_ptEnd.Transfer(ar);
  ar.Transfer(m_dwTextKind);
  ar.Transfer(m_dCharWidth);
  ar.Transfer(m_dCharHeight);
  ar.Transfer(m_dSpacing);
  ar.Transfer(m_dAngle);
  ar.Transfer(m_strFont);
  ar.Transfer(m_strText);
}

}  // namespace jww
