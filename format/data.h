// CData, the base of every drawing entity: its attribute record (group, pen, layer, flags)
// begins every entity record. CPoint2D is the point value that entities hold in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/archive_string.h"
#include "format/object.h"

namespace jww {

class CPoint2D {
 public:
  CPoint2D() = default;
  CPoint2D(double xValue, double yValue) : x(xValue), y(yValue) {}
  CPoint2D(const CPoint2D&) = default;
  CPoint2D& operator=(const CPoint2D&) = default;
  // No virtual destructor: a point lives only inside the entity that holds it, and without
  // a table pointer it takes 16 bytes, not 24, in each of a million entities.
  ~CPoint2D() = default;

  // x, then y, in the archive's direction; never stored with a tag of its own.
  void Transfer(CArchive& ar);
  // The bytes Transfer writes.
  static constexpr size_t RecordBytes() { return sizeof(x) + sizeof(y); }

  double x = 0;
  double y = 0;
};

class CData : public CObject {
  JWW_DECLARE_SERIAL(CData)

 public:
  // From this version on the base record holds the pen width.
  static constexpr uint32_t kVersionPenWidth = 351;

  CData() = default;

  // The base record; derived classes call it first and then handle their own fields.
  void Serialize(CArchive& ar) override;
  // The bytes Serialize writes in a drawing of `version`. Each entity class states the length
  // of its record beside its Serialize in the same way, so that the walk over a drawing's
  // lists (list_scan.cpp) steps over records without a layout of its own.
  static constexpr size_t RecordBytes(uint32_t version) {
    return sizeof(m_dwGroup) + sizeof(m_byPenStyle) + sizeof(m_wPenColor) +
           (version >= kVersionPenWidth ? sizeof(m_wPenWidth) : 0) + sizeof(m_wLayer) +
           sizeof(m_wLayerGroup) + sizeof(m_wFlags);
  }

  // The entity's text; an entity without one answers "失敗".
  virtual ArchiveString GetMoji() const;
  // Replaces the entity's text; an entity without one ignores it.
  virtual void SetMoji(ArchiveString text);

  uint32_t m_dwGroup = 0;
  uint8_t m_byPenStyle = 0;
  uint16_t m_wPenColor = 0;
  uint16_t m_wPenWidth = 0;  // in the record from version 351 on
  uint16_t m_wLayer = 0;
  uint16_t m_wLayerGroup = 0;
  uint16_t m_wFlags = 0;
};

// The version of the drawing being read or written, taken from g_pKiso. Raises
// CNotSupportedException when no header is there to tell it.
uint32_t DrawingVersion();

}  // namespace jww
