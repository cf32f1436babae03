/*
 * Builds the name lookup once, in the constructor; Find only reads it.
 */
#include "format/class_registry.h"

namespace jww {

ClassRegistry::ClassRegistry(std::initializer_list<const CRuntimeClass*> classes) {
  m_byName.reserve(classes.size());
  // For a repeated name emplace keeps the first class.
  for (const CRuntimeClass* cls : classes) m_byName.emplace(cls->m_lpszClassName, cls);
}

const CRuntimeClass* ClassRegistry::Find(std::string_view name) const {
  const auto found = m_byName.find(name);
  return found == m_byName.end() ? nullptr : found->second;
}

}  // namespace jww
