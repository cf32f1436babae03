// Toy serializable classes and a registry of their own for the archive tests. They carry the
// class names of the drawing format but tiny fixed records (a line is one DWORD, an arc one
// double), so that whole archives can be written out by hand byte for byte.
// Everything here has internal linkage: each test file gets its own copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive.h"
#include "format/class_registry.h"
#include "format/exceptions.h"
#include "format/memory_file.h"
#include "format/object.h"
#include "format/object_list.h"
#include "tests/support/hand_bytes.h"

namespace tav1::test {
namespace {

// A line; its record is one DWORD. Remembers the schema the archive reported while reading.
class CDataSen : public jww::CObject {
  JWW_DECLARE_SERIAL(CDataSen)

 public:
  CDataSen() = default;
  explicit CDataSen(uint32_t value) : m_dwValue(value) {}
  void Serialize(jww::CArchive& ar) override {
    if (ar.IsLoading()) m_schemaSeen = ar.GetObjectSchema();
    ar.Transfer(m_dwValue);
  }

  uint32_t m_dwValue = 0;
  uint32_t m_schemaSeen = 0;
};
JWW_IMPLEMENT_SERIAL(CDataSen, 0x80000001u)

// An arc; its record is one double.
class CDataEnko : public jww::CObject {
  JWW_DECLARE_SERIAL(CDataEnko)

 public:
  CDataEnko() = default;
  explicit CDataEnko(double radius) : m_dRadius(radius) {}
  void Serialize(jww::CArchive& ar) override { ar.Transfer(m_dRadius); }

  double m_dRadius = 0;
};
JWW_IMPLEMENT_SERIAL(CDataEnko, 0x80000001u)

// A holder of one object reference: the record of an object nests the next object's record.
class CNest : public jww::CObject {
  JWW_DECLARE_SERIAL(CNest)

 public:
  CNest() = default;
  explicit CNest(std::unique_ptr<jww::CObject> child) : m_owned(std::move(child)) {}
  void Serialize(jww::CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteObject(Child());
      return;
    }
    m_schemaSeen = ar.GetObjectSchema();
    jww::CArchive::ReadResult child = ar.ReadObject();
    m_owned = std::move(child.created);
    m_reference = child.earlier;
    m_schemaAfterChild = ar.GetObjectSchema();
  }
  const jww::CObject* Child() const { return m_owned ? m_owned.get() : m_reference; }

  std::unique_ptr<jww::CObject> m_owned;
  jww::CObject* m_reference = nullptr;  // a back-reference, not owned
  uint32_t m_schemaSeen = 0;
  uint32_t m_schemaAfterChild = 0;
};
JWW_IMPLEMENT_SERIAL(CNest, 0x80000001u)

// A class without a schema: its objects cannot be written.
class CUnstorable : public jww::CObject {
 public:
  static const jww::CRuntimeClass classCUnstorable;
  const jww::CRuntimeClass* GetRuntimeClass() const override { return &classCUnstorable; }
};
const jww::CRuntimeClass CUnstorable::classCUnstorable{"CUnstorable", jww::CRuntimeClass::kNoSchema,
                                                       nullptr};

inline const jww::ClassRegistry& ToyRegistry() {
  static const jww::ClassRegistry registry{&CDataSen::classCDataSen, &CDataEnko::classCDataEnko,
                                           &CNest::classCNest, &jww::CObList::classCObList};
  return registry;
}

constexpr char kDrawingPath[] = "/drawings/plan.jww";

// The bytes a storing archive over the toy registry produces for `write`.
template <typename WriteFn>
std::string StoreBytes(WriteFn write, size_t bufferSize = jww::CArchive::kDrawingBufferSize) {
  jww::MemoryFile file(kDrawingPath);
  jww::CArchive ar(file, jww::CArchive::store, bufferSize, ToyRegistry());
  write(ar);
  ar.Close();
  return file.Bytes();
}

// Runs `read` on a loading archive over `bytes` and returns what it returns.
template <typename ReadFn>
auto LoadBytes(std::string_view bytes, ReadFn read,
               size_t bufferSize = jww::CArchive::kDrawingBufferSize) {
  jww::MemoryFile file(kDrawingPath, bytes);
  jww::CArchive ar(file, jww::CArchive::load, bufferSize, ToyRegistry());
  return read(ar);
}

// The archive failure that `read` raises on `bytes`; fails the test when there is none.
template <typename ReadFn>
std::optional<jww::CArchiveException> LoadFailure(std::string_view bytes, ReadFn read) {
  try {
    LoadBytes(bytes, [&](jww::CArchive& ar) {
      read(ar);
      return 0;
    });
  } catch (const jww::CArchiveException& failure) {
    return failure;
  }
  ADD_FAILURE() << "loading " << Hex(bytes) << " raised no failure";
  return std::nullopt;
}

// Reads object references until one fails.
inline void ReadObjectsUntilFailure(jww::CArchive& ar) {
  std::vector<std::unique_ptr<jww::CObject>> kept;
  for (;;) kept.push_back(ar.ReadObject().created);
}

}  // namespace
}  // namespace tav1::test
