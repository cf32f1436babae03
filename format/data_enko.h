// CDataEnko: an arc or a circle, possibly flattened and tilted.
#pragma once

#include "format/data.h"

namespace jww {

class CDataEnko : public CData {
  JWW_DECLARE_SERIAL(CDataEnko)

 public:
  CDataEnko() = default;
  // The record starts with the centre, although the centre is declared after the angles.
  void Serialize(CArchive& ar) override;
  static constexpr size_t RecordBytes(uint32_t version) {
    return CData::RecordBytes(version) + CPoint2D::RecordBytes() + sizeof(m_dRadius) +
           sizeof(m_dStartAngle) + sizeof(m_dArcAngle) + sizeof(m_dTiltAngle) +
           sizeof(m_dFlatness) + sizeof(m_dwFullCircle);
  }

  double m_dRadius = 0;
  double m_dStartAngle = 0;
  double m_dArcAngle = 0;
  double m_dTiltAngle = 0;
  double m_dFlatness = 0;
  uint32_t m_dwFullCircle = 0;
  CPoint2D m_ptCenter;
  CPoint2D m_ptSpare;  // not in the record
};

}  // namespace jww
