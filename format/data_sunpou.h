// CDataSunpou: a dimension, made of a dimension line and its text and, in newer files,
// auxiliary lines and points; all held as embedded entities that are part of its record.
#pragma once

#include <cstdint>
#include <string>

#include "format/data.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_ten.h"

namespace jww {

class CDataSunpou : public CData {
  JWW_DECLARE_SERIAL(CDataSunpou)

 public:
  // From this version on the record holds the mode, the auxiliary lines and the points.
  static constexpr uint32_t kVersionAuxiliaries = 420;

  CDataSunpou() = default;
  // The own base record, the line, the text, then (from version 420) the mode and the six
  // auxiliary entities; each embedded member writes its complete record without a tag.
  void Serialize(CArchive& ar) override;
  // The bytes between the text and the auxiliary entities, from version 420 on.
  static constexpr size_t ModeBytes() { return sizeof(m_wMode); }

  ArchiveString GetMoji() const override { return m_text.m_strText; }

  CDataSen m_line;
  CDataSen m_auxLine1;
  CDataSen m_auxLine2;
  CDataMoji m_text;
  uint16_t m_wMode = 0;
  CDataTen m_point1;
  CDataTen m_point2;
  CDataTen m_auxPoint1;
  CDataTen m_auxPoint2;
};

}  // namespace jww
