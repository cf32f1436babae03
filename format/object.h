// CObject, the base of every serializable class, and CRuntimeClass, the record through
// which the class registry turns a class name read from a file into a new object.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace jww {

class CArchive;
class CObject;

struct CRuntimeClass {
  // Bit 31 of a schema marks a versionable class; the low bits are the schema number.
  static constexpr uint32_t kVersionableSchema = 0x80000000u;
  // The schema of a class that cannot be written (CObject itself).
  static constexpr uint32_t kNoSchema = 0xFFFFu;

  std::string_view m_lpszClassName;
  uint32_t m_wSchema;
  std::unique_ptr<CObject> (*m_pfnCreateObject)();  // null for a class that cannot be created

  bool IsVersionable() const { return (m_wSchema & kVersionableSchema) != 0; }
  uint32_t SchemaNumber() const { return m_wSchema & ~kVersionableSchema; }
  bool IsSerializable() const { return m_wSchema != kNoSchema; }
  // A new empty object; null for a class without a factory. Raises CMemoryException when
  // memory runs out.
  std::unique_ptr<CObject> CreateObject() const;
};

class CObject {
 public:
  static const CRuntimeClass classCObject;

  virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
  virtual ~CObject() = default;
  // Reads the object's record from a loading archive or writes it to a storing one.
  virtual void Serialize(CArchive&) {}

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Declares the run-time class record and GetRuntimeClass of a serializable class.
#define JWW_DECLARE_SERIAL(ClassName)                                          \
 public:                                                                       \
  static const ::jww::CRuntimeClass class##ClassName;                          \
  const ::jww::CRuntimeClass* GetRuntimeClass() const override {               \
    return &class##ClassName;                                                  \
  }

// Defines the record of a serializable class that the registry can create.
#define JWW_IMPLEMENT_SERIAL(ClassName, schema)                                \
  const ::jww::CRuntimeClass ClassName::class##ClassName{                      \
      #ClassName, (schema),                                                    \
      []() -> std::unique_ptr<::jww::CObject> { return std::make_unique<ClassName>(); }};

}  // namespace jww
