// CDataBlock: a block insertion, placing the block definition with the same number at a point
// with its own scale and angle.
#pragma once

#include "format/data.h"

namespace jww {

class CDataBlock : public CData {
  JWW_DECLARE_SERIAL(CDataBlock)

 public:
  CDataBlock() = default;
  void Serialize(CArchive& ar) override;
  static constexpr size_t RecordBytes(uint32_t version) {
    return CData::RecordBytes(version) + CPoint2D::RecordBytes() + sizeof(m_dScaleX) +
           sizeof(m_dScaleY) + sizeof(m_dAngle) + sizeof(m_dwNumber);
  }

  CPoint2D m_ptBase;
  double m_dScaleX = 0;
  double m_dScaleY = 0;
  double m_dAngle = 0;
  uint32_t m_dwNumber = 0;  // m_dwNumber of the inserted CDataList
};

}  // namespace jww
