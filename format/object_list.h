// CObList: an ordered list of object references, stored as a count and one object reference
// per element. The list owns its elements; null elements are kept as runs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "format/object.h"

namespace jww {

class CObList : public CObject {
  JWW_DECLARE_SERIAL(CObList)

 public:
  CObList() = default;
  CObList(CObList&&) noexcept = default;
  CObList& operator=(CObList&&) noexcept = default;

  void AddTail(std::unique_ptr<CObject> element) {
    if (element == nullptr) {
      AddNull();
    } else {
      m_objects.push_back(std::move(element));
    }
    ++m_count;
  }
  size_t GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  // Destroys every element, head to tail, and empties the list.
  void DeleteAll();

  // The element at `index`; null for a null element. Walks the runs of null elements, so it
  // is meant for lists with few of them or for tests.
  CObject* GetAt(size_t index) const;

  // One element as the list hands it out: the object, or null.
  class Element {
   public:
    explicit Element(CObject* object) : m_object(object) {}
    CObject* get() const { return m_object; }
    CObject* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

   private:
    CObject* m_object;
  };

  // The elements from head to tail.
  class const_iterator {
   public:
    const_iterator(const CObList& list, size_t index) : m_list(&list), m_index(index) {}
    Element operator*() const {
      return Element(AtNull() ? nullptr : m_list->m_objects[m_object].get());
    }
    const_iterator& operator++() {
      if (AtNull()) {
        const NullRun& run = m_list->m_nullRuns[m_run];
        if (++m_index == run.at + run.count) ++m_run;
      } else {
        ++m_object;
        ++m_index;
      }
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

   private:
    bool AtNull() const {
      return m_run < m_list->m_nullRuns.size() && m_list->m_nullRuns[m_run].at <= m_index;
    }

    const CObList* m_list;
    size_t m_index;
    size_t m_run = 0;     // the first null run not yet passed
    size_t m_object = 0;  // the next object
  };
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, m_count); }

  // Storing: the count, then each element as an object reference. Loading: reads the count
  // and appends each element read at the tail (the list is not emptied first). An element
  // that refers back to an object read earlier is refused: each object has one owner.
  void Serialize(CArchive& ar) override;

 private:
  // `count` null elements from element `at` on. A drawing may hold millions of null elements
  // in a row (two bytes each in the file), so they are kept as runs, not one by one.
  struct NullRun {
    size_t at;
    size_t count;
  };

  void AddNull() {
    if (!m_nullRuns.empty() && m_nullRuns.back().at + m_nullRuns.back().count == m_count) {
      ++m_nullRuns.back().count;
    } else {
      m_nullRuns.push_back(NullRun{m_count, 1});
    }
  }

  std::vector<std::unique_ptr<CObject>> m_objects;  // the elements that are not null, in order
  std::vector<NullRun> m_nullRuns;                  // in order
  size_t m_count = 0;
};

}  // namespace jww
