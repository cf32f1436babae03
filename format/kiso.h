// CKiso: the drawing header (magic, version, memo, layer tables and the settings blocks),
// read and written field for field in the file's order. Only the version and the memo are
// interpreted; every other value is carried from the load to the save unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "format/archive_string.h"
#include "format/object.h"

namespace jww {

class CKiso : public CObject {
  JWW_DECLARE_SERIAL(CKiso)

 public:
  static constexpr size_t kLayerGroupCount = 16;
  static constexpr size_t kLayersPerGroup = 16;

  // The first bytes of every header this system writes.
  static constexpr char kMagic[] = "JwwData.";
  static constexpr size_t kMagicSize = 8;

  // Versions from which a part of the header (and of some entity records) is present.
  static constexpr uint32_t kVersionBlock30 = 223;
  static constexpr uint32_t kVersionBlock31 = 225;
  static constexpr uint32_t kVersionBlock32 = 230;
  static constexpr uint32_t kVersionLongForm = 300;  // blocks 17 and 21, block 20 in 8 entries
  static constexpr uint32_t kVersionBlocks33To36 = 420;

  struct Layer {
    uint32_t layerValue1 = 0;
    uint32_t layerValue2 = 0;
  };

  struct LayerGroup {
    uint32_t groupValue1 = 0;
    uint32_t groupValue2 = 0;
    double groupValue3 = 0;
    uint32_t groupValue4 = 0;
    std::array<Layer, kLayersPerGroup> layers{};
  };

  // Entry shapes of the settings blocks, named after their fields in file order.
  struct ThreeDoublesAndDWord {
    double value1 = 0;
    double value2 = 0;
    double value3 = 0;
    uint32_t value4 = 0;
  };
  struct TwoDWords {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
  };
  struct TwoDWordsAndDouble {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    double value3 = 0;
  };
  struct NameTwoDWordsAndDouble {
    ArchiveString name;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    double value3 = 0;
  };
  struct NameDWordAndTenDoubles {
    ArchiveString name;
    uint32_t value1 = 0;
    std::array<double, 10> doubles{};
  };
  using FourDWords = std::array<uint32_t, 4>;
  using FiveDWords = std::array<uint32_t, 5>;

  struct Block16 {
    double value1 = 0;
    double value2 = 0;
    uint32_t value3 = 0;
    double value4 = 0;
  };
  struct Block30 {
    std::array<uint32_t, 5> dwords{};
    std::array<double, 5> doubles{};
  };
  struct Block38 {
    double value1 = 0;
    double value2 = 0;
    double value3 = 0;
    uint32_t value4 = 0;
    uint32_t value5 = 0;
    double value6 = 0;
    double value7 = 0;
    uint32_t value8 = 0;
    std::array<double, 6> doubles{};
  };

  // Sets g_pKiso to the new header.
  CKiso();
  CKiso(const CKiso&) = delete;
  CKiso& operator=(const CKiso&) = delete;
  // Clears g_pKiso when it points here, so that it never dangles.
  ~CKiso() override;

  // Reads or writes the whole header record. A load sets m_strMagic only once the record has
  // been read completely; a block absent for the version keeps its member as it was.
  void Serialize(CArchive& ar) override;

  // True when the header's version calls for parts present from `version` on.
  bool HasVersion(uint32_t version) const { return m_nVersion >= version; }

  std::string m_strMagic;                                    // block 1, after a load
  uint32_t m_nVersion = 0;                                   // block 2
  ArchiveString m_strMemo;                                   // block 3
  uint32_t m_block04 = 0;                                    // block 4
  uint32_t m_block05 = 0;                                    // block 5
  std::array<LayerGroup, kLayerGroupCount> m_aLayerGroup{};  // block 6
  uint32_t m_nReserved = 0;                                  // blocks 7 and 9
  std::array<uint32_t, 5> m_block08{};                       // block 8
  uint32_t m_block10 = 0;                                    // block 10
  std::array<double, 3> m_block11{};                         // block 11
  std::array<uint32_t, 2> m_block12{};                       // block 12
  std::array<double, 5> m_block13{};                         // block 13
  std::array<ArchiveString, kLayerGroupCount * kLayersPerGroup> m_astrLayerName;  // block 14
  std::array<ArchiveString, kLayerGroupCount> m_astrGroupName;                    // block 15
  Block16 m_block16{};
  std::array<double, 2> m_block17{};
  uint32_t m_block18 = 0;
  std::array<double, 6> m_block19{};
  std::array<ThreeDoublesAndDWord, 8> m_block20{};  // below version 300: 4 entries, doubles only
  std::array<ThreeDoublesAndDWord, 2> m_block21{};
  std::array<double, 10> m_block22{};
  double m_block23 = 0;
  std::array<TwoDWords, 10> m_block24{};
  std::array<TwoDWordsAndDouble, 10> m_block25{};
  std::array<FourDWords, 8> m_block26{};
  std::array<FiveDWords, 5> m_block27{};
  std::array<FourDWords, 4> m_block28{};
  std::array<uint32_t, 11> m_block29{};
  Block30 m_block30{};
  std::array<double, 4> m_block31{};
  std::array<uint32_t, 2> m_block32{};
  std::array<TwoDWords, 257> m_block33{};
  std::array<NameTwoDWordsAndDouble, 257> m_block34{};
  std::array<FourDWords, 33> m_block35{};
  std::array<NameDWordAndTenDoubles, 33> m_block36{};
  std::array<ThreeDoublesAndDWord, 10> m_block37{};
  Block38 m_block38{};

 private:
  // The registry's way to create a header: one that a file names in an object reference
  // must not become the source of the drawing's version, so it leaves g_pKiso alone.
  struct NotTheDrawingHeader {};
  explicit CKiso(NotTheDrawingHeader);
  static std::unique_ptr<CObject> CreateFromRegistry();

  void SerializeMagic(CArchive& ar, std::string& magicRead);
  void SerializeReserved(CArchive& ar, int count);
  void SerializeBlock20(CArchive& ar);
};

// The header of the drawing being read or written: entity records take the version here.
extern CKiso* g_pKiso;

}  // namespace jww
