// Whole JWW files written out by hand for the jwwmemo tests: a header whose values are all
// zero and whose names are all empty, the memo at offset 12, then lines and empty block
// definitions. Independent of the format layer, so that the program's output is checked
// against the format's rules rather than against its own writer.
#pragma once

#include <cstdint>
#include <string>

namespace tav1::test {

// The memo as an archive string with the shortest length prefix.
std::string MemoField(const std::string& memo);

// The header record: "JwwData.", the version, `memoField` (a prefix and the memo's bytes,
// canonical or not), then every further block zero and every name empty.
std::string ZeroHeader(uint32_t version, const std::string& memoField);

struct HandDrawing {
  uint32_t version = 200;
  std::string memo{};  // Shift_JIS
  int lines = 0;       // all-zero CDataSen elements of the entity list
  int blocks = 0;      // empty, unnamed CDataList elements of the block-definition list
};

// The file: header, entity list, block-definition list.
std::string DrawingBytes(const HandDrawing& drawing);

// The file with its memo stored under `memoField` instead of the shortest prefix.
std::string DrawingBytesWithMemoField(const HandDrawing& drawing, const std::string& memoField);

}  // namespace tav1::test
