// CDataSolid: a filled area with four corners; pen colour 10 gives it a colour value of its own.
#pragma once

#include "format/data.h"

namespace jww {

class CDataSolid : public CData {
  JWW_DECLARE_SERIAL(CDataSolid)

 public:
  // The pen colour of a solid whose record ends with its own colour value.
  static constexpr uint16_t kOwnColorPenColor = 10;

  CDataSolid() = default;
  void Serialize(CArchive& ar) override;
  // The record without an own colour; with one it has OwnColorBytes() more.
  static constexpr size_t RecordBytes(uint32_t version) {
    return CData::RecordBytes(version) + 4 * CPoint2D::RecordBytes();
  }
  static constexpr size_t OwnColorBytes() { return sizeof(m_dwColor); }

  CPoint2D m_pt1;
  CPoint2D m_pt2;
  CPoint2D m_pt3;
  CPoint2D m_pt4;
  uint32_t m_dwColor = 0;  // own colour only
};

}  // namespace jww
