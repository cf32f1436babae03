// CDataSen: a straight line from a start point to an end point.
#pragma once

#include "format/data.h"

namespace jww {

class CDataSen : public CData {
  JWW_DECLARE_SERIAL(CDataSen)

 public:
  CDataSen() = default;
  void Serialize(CArchive& ar) override;
  static constexpr size_t RecordBytes(uint32_t version) {
    return CData::RecordBytes(version) + 2 * CPoint2D::RecordBytes();
  }

  CPoint2D m_ptStart;
  CPoint2D m_ptEnd;
};

}  // namespace jww
