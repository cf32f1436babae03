#include "format/object_list.h"

#include <algorithm>
#include <string>

#include "format/archive.h"

namespace jww {

JWW_IMPLEMENT_SERIAL(CObList, 0x00000000)

namespace {
// Every element takes at least its two-byte tag.
constexpr size_t kMinElementBytes = 2;
// A count is trusted for reserving only this far; beyond it the list grows as it is read.
constexpr size_t kMaxReservedElements = 4096;
}  // namespace

void CObList::DeleteAll() {
  for (auto& object : m_objects) object.reset();
  m_objects.clear();
  m_nullRuns.clear();
  m_count = 0;
}

CObject* CObList::GetAt(size_t index) const {
  size_t nullsBefore = 0;
  for (const NullRun& run : m_nullRuns) {
    if (run.at > index) break;
    if (index < run.at + run.count) return nullptr;
    nullsBefore += run.count;
  }
  return m_objects[index - nullsBefore].get();
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(m_count);
    for (const Element element : *this) ar.WriteObject(element.get());
    return;
  }
  const size_t count = ar.ReadCount(kMinElementBytes);
  m_objects.reserve(m_objects.size() + std::min(count, kMaxReservedElements));
  for (size_t i = 0; i < count; ++i) {
    const uint64_t elementOffset = ar.GetPosition();
    CArchive::ReadResult element = ar.ReadObject();
    if (element.earlier != nullptr) {
      // Taking it in would give the object two owners.
      throw CArchiveException(CArchiveException::badIndex, ar.GetFilePath(), elementOffset,
                              "object referenced twice at byte " + std::to_string(elementOffset));
    }
    AddTail(std::move(element.created));
  }
}

}  // namespace jww
