// CDataList: a block definition, a numbered and named list of entities that block insertions
// place. It owns the entities of its list.
#pragma once

#include <cstdint>
#include <string>

#include "format/data.h"
#include "format/object_list.h"

namespace jww {

class CDataList : public CData {
  JWW_DECLARE_SERIAL(CDataList)

 public:
  CDataList() = default;
  // Base record, number, referenced flag, time stamp, name, then the list. A load appends
  // the elements read to m_listData.
  void Serialize(CArchive& ar) override;
  // The record up to the name, which is followed by the list.
  static constexpr size_t BytesBeforeName(uint32_t version) {
    return CData::RecordBytes(version) + sizeof(m_dwNumber) + sizeof(m_dwReferenced) +
           sizeof(m_time);
  }

  uint32_t m_dwNumber = 0;
  uint32_t m_dwReferenced = 0;
  uint32_t m_time = 0;  // seconds since 1970-01-01 00:00 UTC
  ArchiveString m_strName;
  CObList m_listData;
};

}  // namespace jww
