// The class registry: every serializable class of the JWW format, looked up by the exact
// class name that a file's class tag carries.
#pragma once

#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "format/object.h"

namespace jww {

class ClassRegistry {
 public:
  ClassRegistry(std::initializer_list<const CRuntimeClass*> classes);

  // The registry of the drawing format (CData and its entity classes, CKiso, CObList),
  // complete before its first use.
  static const ClassRegistry& Jww();

  // The class registered under exactly `name` (case-sensitive), or null.
  const CRuntimeClass* Find(std::string_view name) const;

 private:
  std::unordered_map<std::string_view, const CRuntimeClass*> m_byName;
};

}  // namespace jww
