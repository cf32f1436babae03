/*
 * Creates objects through the factory pointer of a class record; CObject's own record has none, so
 * creating from it gives null.
 */
#include "format/object.h"

#include <new>
#include <string>

#include "format/exceptions.h"

namespace jww {

const CRuntimeClass CObject::classCObject{"CObject", CRuntimeClass::kNoSchema, nullptr};

std::unique_ptr<CObject> CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    // Other exceptions from the factory pass through unchanged.
    throw CMemoryException("no memory to create an object of class " +
                           std::string(m_lpszClassName));
  }
}

}  // namespace jww
