// Shared pieces of the entity tests: writing one object through a storing archive, reading
// it back, and the base record written out by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "format/archive.h"
#include "format/data.h"
#include "format/kiso.h"
#include "format/memory_file.h"
#include "tests/support/hand_bytes.h"

namespace tav1::test::entity {

// The bytes of one object written as the first object of an archive (class tag included).
inline std::string StoreObject(const jww::CObject& object) {
  jww::MemoryFile file;
  jww::CArchive ar(file, jww::CArchive::store);
  ar.WriteObject(&object);
  ar.Close();
  return file.Bytes();
}

// Reads the first object of `bytes`; the whole input must be used.
inline std::unique_ptr<jww::CObject> LoadObject(const std::string& bytes) {
  jww::MemoryFile file("entity.jww", bytes);
  jww::CArchive ar(file, jww::CArchive::load);
  jww::CArchive::ReadResult result = ar.ReadObject();
  EXPECT_EQ(ar.GetRemainingBytes(), 0u) << "record shorter than the bytes given";
  return std::move(result.created);
}

template <typename T>
std::unique_ptr<T> LoadAs(const std::string& bytes) {
  std::unique_ptr<jww::CObject> object = LoadObject(bytes);
  T* typed = dynamic_cast<T*>(object.get());
  if (typed == nullptr) {
    ADD_FAILURE() << "loaded object is not of the expected class";
    return nullptr;
  }
  object.release();
  return std::unique_ptr<T>(typed);
}

// Base-record values used throughout: each field its own recognisable bytes.
constexpr uint32_t kGroup = 0x11223344;
constexpr uint16_t kPenWidth = 0x0506;
constexpr uint16_t kLayer = 0x0708;
constexpr uint16_t kLayerGroup = 0x090A;
constexpr uint16_t kFlags = 0x0B0C;

inline void SetBase(jww::CData& e, uint8_t penStyle, uint16_t penColor) {
  e.m_dwGroup = kGroup;
  e.m_byPenStyle = penStyle;
  e.m_wPenColor = penColor;
  e.m_wPenWidth = kPenWidth;
  e.m_wLayer = kLayer;
  e.m_wLayerGroup = kLayerGroup;
  e.m_wFlags = kFlags;
}

// The base record: group, pen style, pen colour, pen width only from version 351, layer,
// layer group, flags.
inline void AppendBase(ByteWriter& b, uint32_t version, uint8_t penStyle, uint16_t penColor) {
  b.DWord(kGroup).Byte(penStyle).Word(penColor);
  if (version >= 351) b.Word(kPenWidth);
  b.Word(kLayer).Word(kLayerGroup).Word(kFlags);
}

inline void ExpectBase(const jww::CData& e, uint32_t version, uint8_t penStyle, uint16_t penColor) {
  EXPECT_EQ(e.m_dwGroup, kGroup);
  EXPECT_EQ(e.m_byPenStyle, penStyle);
  EXPECT_EQ(e.m_wPenColor, penColor);
  EXPECT_EQ(e.m_wPenWidth, version >= 351 ? kPenWidth : 0);
  EXPECT_EQ(e.m_wLayer, kLayer);
  EXPECT_EQ(e.m_wLayerGroup, kLayerGroup);
  EXPECT_EQ(e.m_wFlags, kFlags);
}

// Gives every test a drawing header of its own as g_pKiso.
class WithHeader : public ::testing::Test {
 protected:
  void UseVersion(uint32_t version) { header.m_nVersion = version; }
  jww::CKiso header;
};

}  // namespace tav1::test::entity
