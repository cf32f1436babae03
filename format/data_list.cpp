/*
 * Moves a block definition in either direction: its fixed fields and name first, then the list of
 * its entities.
 */
#include "format/data_list.h"

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CDataList, 0x80000001u)

void CDataList::Serialize(CArchive& ar) {
  CData::Serialize(ar);
  ar.Transfer(m_dwNumber);
  ar.Transfer(m_dwReferenced);
  if (ar.IsLoading()) {
    m_time = ar.ReadTime();
  } else {
    ar.WriteTime(m_time);
  }
  ar.Transfer(m_strName);
  m_listData.Serialize(ar);
}

}  // namespace jww
