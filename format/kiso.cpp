/*
 * Carries a drawing header between an archive and a CKiso object, with one code path for loading
 * and saving. Serialize walks the numbered blocks in file order and hands each member to a
 * Transfer overload, which breaks structs and arrays down until single DWORDs, doubles and strings
 * reach the archive. The version, transferred as block 2, decides which later blocks take part, so
 * it has to come before them. The code also maintains g_pKiso, the shared pointer to the current
 * header.
 */
#include "format/kiso.h"

#include <algorithm>

#include "format/archive.h"

namespace jww {

// Null until a header is built with the public constructor, and again once the header it points to
// is destroyed.
CKiso* g_pKiso = nullptr;

const CRuntimeClass CKiso::classCKiso{"CKiso", 0x80000001u, &CKiso::CreateFromRegistry};

namespace {

// Record layouts of the header's entry shapes: each overload lists its fields in file order.
void Transfer(CArchive& ar, uint32_t& value) { ar.Transfer(value); }
void Transfer(CArchive& ar, double& value) { ar.Transfer(value); }
void Transfer(CArchive& ar, ArchiveString& value) { ar.Transfer(value); }

// These declarations must stand above TransferFields: its unqualified calls find overloads
// declared before the template, and argument-dependent lookup does not search an unnamed namespace
// for later ones.
void Transfer(CArchive& ar, CKiso::Layer& layer);
void Transfer(CArchive& ar, CKiso::LayerGroup& group);
void Transfer(CArchive& ar, CKiso::ThreeDoublesAndDWord& e);
void Transfer(CArchive& ar, CKiso::TwoDWords& e);
void Transfer(CArchive& ar, CKiso::TwoDWordsAndDouble& e);
void Transfer(CArchive& ar, CKiso::NameTwoDWordsAndDouble& e);
void Transfer(CArchive& ar, CKiso::NameDWordAndTenDoubles& e);
void Transfer(CArchive& ar, CKiso::Block16& b);
void Transfer(CArchive& ar, CKiso::Block30& b);
void Transfer(CArchive& ar, CKiso::Block38& b);
template <typename T, size_t N>
void Transfer(CArchive& ar, std::array<T, N>& items);

// The comma fold runs strictly from left to right, so the order of the arguments is the order in
// the file.
template <typename... Fields>
void TransferFields(CArchive& ar, Fields&... fields) {
  (Transfer(ar, fields), ...);
}

void Transfer(CArchive& ar, CKiso::Layer& layer) {
  TransferFields(ar, layer.layerValue1, layer.layerValue2);
}

// One group is 36 values: four of its own, then 16 layers of two. The 16 groups of block 6 make
// 576.
void Transfer(CArchive& ar, CKiso::LayerGroup& group) {
  TransferFields(ar, group.groupValue1, group.groupValue2, group.groupValue3, group.groupValue4,
                 group.layers);
}

void Transfer(CArchive& ar, CKiso::ThreeDoublesAndDWord& e) {
  TransferFields(ar, e.value1, e.value2, e.value3, e.value4);
}

void Transfer(CArchive& ar, CKiso::TwoDWords& e) { TransferFields(ar, e.value1, e.value2); }

void Transfer(CArchive& ar, CKiso::TwoDWordsAndDouble& e) {
  TransferFields(ar, e.value1, e.value2, e.value3);
}

void Transfer(CArchive& ar, CKiso::NameTwoDWordsAndDouble& e) {
  TransferFields(ar, e.name, e.value1, e.value2, e.value3);
}

void Transfer(CArchive& ar, CKiso::NameDWordAndTenDoubles& e) {
  TransferFields(ar, e.name, e.value1, e.doubles);
}

void Transfer(CArchive& ar, CKiso::Block16& b) {
  TransferFields(ar, b.value1, b.value2, b.value3, b.value4);
}

void Transfer(CArchive& ar, CKiso::Block30& b) { TransferFields(ar, b.dwords, b.doubles); }

void Transfer(CArchive& ar, CKiso::Block38& b) {
  TransferFields(ar, b.value1, b.value2, b.value3, b.value4, b.value5, b.value6, b.value7, b.value8,
                 b.doubles);
}

// Arrays and tables: first element to last.
template <typename T, size_t N>
void Transfer(CArchive& ar, std::array<T, N>& items) {
  // Nested arrays recurse through this same template: block 26 passes the four DWORDs of entry 0,
  // then those of entry 1, 32 values in all.
  for (T& item : items) Transfer(ar, item);
}

}  // namespace

// The header built last wins. Destroying it leaves the pointer null; an earlier header still alive
// is not put back.
CKiso::CKiso() { g_pKiso = this; }

CKiso::CKiso(NotTheDrawingHeader) {}

CKiso::~CKiso() {
  // The comparison keeps a registry-made or superseded header from clearing the pointer to another
  // one.
  if (g_pKiso == this) g_pKiso = nullptr;
}

std::unique_ptr<CObject> CKiso::CreateFromRegistry() {
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<CObject>(new CKiso(NotTheDrawingHeader{}));
}

void CKiso::Serialize(CArchive& ar) {
  std::string magicRead;
  SerializeMagic(ar, magicRead);                              // 1
  // From here on this value selects the layout, for a save as well as a load. Version 230, for
  // example, has blocks 30 to 32 and the short block 20, but not blocks 17, 21 and 33 to 36.
  ar.Transfer(m_nVersion);                                    // 2
  ar.Transfer(m_strMemo);                                     // 3
  Transfer(ar, m_block04);                                    // 4
  Transfer(ar, m_block05);                                    // 5
  Transfer(ar, m_aLayerGroup);                                // 6
  SerializeReserved(ar, 14);                                  // 7
  Transfer(ar, m_block08);                                    // 8
  // Overwrites what block 7 left in m_nReserved, so after a load this DWORD is the one a save
  // repeats in all 15 places.
  SerializeReserved(ar, 1);                                   // 9
  Transfer(ar, m_block10);                                    // 10
  Transfer(ar, m_block11);                                    // 11
  Transfer(ar, m_block12);                                    // 12
  Transfer(ar, m_block13);                                    // 13
  Transfer(ar, m_astrLayerName);                              // 14
  Transfer(ar, m_astrGroupName);                              // 15
  Transfer(ar, m_block16);                                    // 16
  if (HasVersion(kVersionLongForm)) Transfer(ar, m_block17);  // 17
  Transfer(ar, m_block18);                                    // 18
  Transfer(ar, m_block19);                                    // 19
  SerializeBlock20(ar);                                       // 20
  if (HasVersion(kVersionLongForm)) Transfer(ar, m_block21);  // 21
  Transfer(ar, m_block22);                                    // 22
  Transfer(ar, m_block23);                                    // 23
  Transfer(ar, m_block24);                                    // 24
  Transfer(ar, m_block25);                                    // 25
  Transfer(ar, m_block26);                                    // 26
  Transfer(ar, m_block27);                                    // 27
  Transfer(ar, m_block28);                                    // 28
  Transfer(ar, m_block29);                                    // 29
  if (HasVersion(kVersionBlock30)) Transfer(ar, m_block30);   // 30
  if (HasVersion(kVersionBlock31)) Transfer(ar, m_block31);   // 31
  if (HasVersion(kVersionBlock32)) Transfer(ar, m_block32);   // 32
  if (HasVersion(kVersionBlocks33To36)) {
    Transfer(ar, m_block33);  // 33
    Transfer(ar, m_block34);  // 34
    Transfer(ar, m_block35);  // 35
    Transfer(ar, m_block36);  // 36
  }
  Transfer(ar, m_block37);  // 37
  Transfer(ar, m_block38);  // 38

  // The other members are filled as they are read, so an exception on the way leaves them partly
  // replaced but the magic untouched.
  if (ar.IsLoading()) m_strMagic = magicRead;
}

// The leading bytes are not checked: a file with other bytes there reads the same way, and
// every stored header begins with the system's own magic.
void CKiso::SerializeMagic(CArchive& ar, std::string& magicRead) {
  if (ar.IsStoring()) {
    // The size of 8 leaves out the literal's terminating zero.
    ar.Write(kMagic, kMagicSize);
    return;
  }
  char bytes[kMagicSize] = {};
  const size_t delivered = ar.Read(bytes, kMagicSize);
  // Ends at the first zero byte or where the delivered bytes end: eight bytes without a zero give
  // eight characters.
  magicRead.assign(bytes, std::find(bytes, bytes + delivered, '\0'));
}

// The reserved DWORDs share one member: a load keeps the last value read, a save writes
// that value into every place.
void CKiso::SerializeReserved(CArchive& ar, int count) {
  for (int i = 0; i < count; ++i) ar.Transfer(m_nReserved);
}

// Older files hold only the three doubles of the first four entries; the rest of the member
// is left as it was.
void CKiso::SerializeBlock20(CArchive& ar) {
  if (HasVersion(kVersionLongForm)) {
    Transfer(ar, m_block20);
    return;
  }
  // Twelve doubles in all, against 24 doubles and 8 DWORDs in the long form.
  for (size_t i = 0; i < 4; ++i) {
    TransferFields(ar, m_block20[i].value1, m_block20[i].value2, m_block20[i].value3);
  }
}

}  // namespace jww
