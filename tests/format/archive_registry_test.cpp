// The class registry of the drawing format: the names a JWW file may carry, their schemas, and
// that each record creates objects of its own class.
#include <gtest/gtest.h>

#include <string>

#include "format/class_registry.h"
#include "format/object.h"

namespace tav1::test {
namespace {

// Follows each expected name through the shared registry to its class descriptor and on to a new
// object, which must report that same descriptor; names that only come close must yield null.
TEST(ArchiveRegistryTest, TheDrawingRegistryHoldsTheFormatsClassesWithTheirSchemas) {
  struct Case {
    const char* name;
    uint32_t schema;
  };
  const Case cases[] = {
      {"CData", 0x80000001u},      {"CDataSen", 0x80000001u},    {"CDataEnko", 0x80000001u},
      {"CDataTen", 0x80000001u},   {"CDataMoji", 0x80000001u},   {"CDataSolid", 0x80000001u},
      {"CDataBlock", 0x80000001u}, {"CDataSunpou", 0x80000001u}, {"CDataList", 0x80000001u},
      {"CKiso", 0x80000001u},      {"CObList", 0x00000000u},
  };
  const jww::ClassRegistry& registry = jww::ClassRegistry::Jww();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const jww::CRuntimeClass* cls = registry.Find(c.name);
    // The checks below dereference cls, so a missing name has to end the test here.
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->m_lpszClassName, c.name);
    EXPECT_EQ(cls->m_wSchema, c.schema);
    const auto object = cls->CreateObject();
    ASSERT_NE(object, nullptr);
    // Compares addresses, so a factory that builds some other class fails here.
    EXPECT_EQ(object->GetRuntimeClass(), cls);
  }
}

TEST(ArchiveRegistryTest, OnlyExactNamesOfSerializableClassesAreFound) {
  const jww::ClassRegistry& registry = jww::ClassRegistry::Jww();
  // The variants of CDataSen would match under case folding, trimming or prefix search.
  for (const char* name : {"CObject", "cdatasen", "CDATASEN", "CDataSen ", "CDataSe", ""}) {
    EXPECT_EQ(registry.Find(name), nullptr) << '"' << name << '"';
  }
  EXPECT_FALSE(jww::CObject::classCObject.IsSerializable());
  // The root class has a descriptor, yet asking it for an object gives null instead of an
  // exception.
  EXPECT_EQ(jww::CObject::classCObject.CreateObject(), nullptr);
}

}  // namespace
}  // namespace tav1::test
