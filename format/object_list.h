// CObList: an ordered list of object references, stored as a count and one object reference
// per element. The list owns its elements; a null element is kept as a null pointer.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "format/object.h"

namespace jww {

class CObList : public CObject {
  JWW_DECLARE_SERIAL(CObList)

 public:
  using Elements = std::vector<std::unique_ptr<CObject>>;

  CObList() = default;
  CObList(CObList&&) noexcept = default;
  CObList& operator=(CObList&&) noexcept = default;

  void AddTail(std::unique_ptr<CObject> element) { m_elements.push_back(std::move(element)); }
  size_t GetCount() const { return m_elements.size(); }
  bool IsEmpty() const { return m_elements.empty(); }
  // Destroys every element, head to tail, and empties the list.
  void DeleteAll();

  Elements::const_iterator begin() const { return m_elements.begin(); }
  Elements::const_iterator end() const { return m_elements.end(); }
  CObject* GetAt(size_t index) const { return m_elements[index].get(); }

  // Storing: the count, then each element as an object reference. Loading: reads the count
  // and appends each element read at the tail (the list is not emptied first). An element
  // that refers back to an object read earlier is refused: each object has one owner.
  void Serialize(CArchive& ar) override;

 private:
  Elements m_elements;
};

}  // namespace jww
