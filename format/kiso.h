// CKiso: the drawing header (magic, version, memo, layer tables and the settings blocks),
// read and written field for field in the file's order. Only the version and the memo are
// interpreted; every other value is carried.
// (Skeleton: the full member list is being written.)
#pragma once

#include <cstdint>
#include <string>

#include "format/object.h"

namespace jww {

class CKiso : public CObject {
  JWW_DECLARE_SERIAL(CKiso)

 public:
  CKiso();
  ~CKiso() override;
  void Serialize(CArchive& ar) override;

  std::string m_strMagic;
  uint32_t m_nVersion = 0;
  std::string m_strMemo;
};

// The header of the drawing being read or written: entity records take the version here.
extern CKiso* g_pKiso;

}  // namespace jww
