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
  for (auto& element : m_elements) element.reset();
  m_elements.clear();
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(m_elements.size());
    for (const auto& element : m_elements) ar.WriteObject(element.get());
    return;
  }
  const size_t count = ar.ReadCount(kMinElementBytes);
  m_elements.reserve(m_elements.size() + std::min(count, kMaxReservedElements));
  for (size_t i = 0; i < count; ++i) {
    const uint64_t elementOffset = ar.GetPosition();
    CArchive::ReadResult element = ar.ReadObject();
    if (element.earlier != nullptr) {
      // Taking it in would give the object two owners.
      throw CArchiveException(CArchiveException::badIndex, ar.GetFilePath(), elementOffset,
                              "object referenced twice at byte " + std::to_string(elementOffset));
    }
    m_elements.push_back(std::move(element.created));
  }
}

}  // namespace jww
