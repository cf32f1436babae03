// CDataTen: a point, or with pen style 100 a marker with its code, angle and scale.
#pragma once

#include "format/data.h"

namespace jww {

class CDataTen : public CData {
  JWW_DECLARE_SERIAL(CDataTen)

 public:
  // The pen style of a marker point, whose record holds three more fields.
  static constexpr uint8_t kMarkerPenStyle = 100;

  CDataTen() = default;
  void Serialize(CArchive& ar) override;
  // A plain point's record; a marker's has MarkerBytes() more.
  static constexpr size_t RecordBytes(uint32_t version) {
    return CData::RecordBytes(version) + CPoint2D::RecordBytes() + sizeof(m_dwTemporary);
  }
  static constexpr size_t MarkerBytes() { return sizeof(m_dwCode) + sizeof(m_dAngle) + sizeof(m_dScale); }

  CPoint2D m_ptPos;
  uint32_t m_dwTemporary = 0;
  uint32_t m_dwCode = 0;  // marker only
  double m_dAngle = 0;    // marker only
  double m_dScale = 0;    // marker only
};

}  // namespace jww
