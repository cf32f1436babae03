// CDataMoji: a text placed between a start and an end point, with its font and sizes.
#pragma once

#include <string>
#include <utility>

#include "format/data.h"

namespace jww {

class CDataMoji : public CData {
  JWW_DECLARE_SERIAL(CDataMoji)

 public:
  CDataMoji() = default;
  // Besides the record, sets the two touched words: after any complete call m_dwTouched is
  // 1; a load moves its earlier value into m_dwTouchedPrev, a store restores it from there
  // before the base record is written.
  void Serialize(CArchive& ar) override;
  // The record up to its two strings, the font and the text, which follow with their
  // length prefixes.
  static constexpr size_t BytesBeforeStrings(uint32_t version) {
    return CData::RecordBytes(version) + 2 * CPoint2D::RecordBytes() + sizeof(m_dwTextKind) +
           sizeof(m_dCharWidth) + sizeof(m_dCharHeight) + sizeof(m_dSpacing) + sizeof(m_dAngle);
  }

  ArchiveString GetMoji() const override { return m_strText; }
  void SetMoji(ArchiveString text) override { m_strText = std::move(text); }

  CPoint2D m_ptStart;
  CPoint2D m_ptEnd;
  uint32_t m_dwTouched = 0;      // not in the record
  uint32_t m_dwTouchedPrev = 0;  // not in the record
  uint32_t m_dwTextKind = 0;
  double m_dCharWidth = 0;
  double m_dCharHeight = 0;
  double m_dSpacing = 0;
  double m_dAngle = 0;
  ArchiveString m_strFont;
  ArchiveString m_strText;
};

}  // namespace jww
