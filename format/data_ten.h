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

  CPoint2D m_ptPos;
  uint32_t m_dwTemporary = 0;
  uint32_t m_dwCode = 0;  // marker only
  double m_dAngle = 0;    // marker only
  double m_dScale = 0;    // marker only
};

}  // namespace jww
