#include "tests/cli/hand_drawing.h"

#include "tests/support/bytes.h"

namespace tav1::test {
namespace {

// Bytes of the header outside its strings, less the 8 magic bytes and the version, and the
// number of strings besides the memo, by version.
struct HeaderShape {
  uint32_t fromVersion;
  size_t fixedBytes;
  size_t names;
};
constexpr HeaderShape kShapes[] = {
    {420, 13532 - 12, 562}, {300, 4064 - 12, 272}, {230, 3864 - 12, 272},
    {225, 3856 - 12, 272},  {223, 3824 - 12, 272}, {0, 3764 - 12, 272},
};

size_t BaseRecordBytes(uint32_t version) { return version >= 351 ? 15 : 13; }

std::string NewClassTag(const std::string& name) {
  return Word(0xFFFF) + Word(1) + Word(static_cast<uint16_t>(name.size())) + name;
}

// Entity list of all-zero lines: CDataSen becomes class 1 and the lines objects 2, 3, ...
std::string LineList(uint32_t version, int lines) {
  const std::string record(BaseRecordBytes(version) + 32, '\0');
  std::string bytes = Word(static_cast<uint16_t>(lines));
  for (int i = 0; i < lines; ++i) {
    bytes += (i == 0 ? NewClassTag("CDataSen") : Word(0x8001)) + record;
  }
  return bytes;
}

// Block-definition list of empty definitions: number, referenced flag and time zero, an empty
// name and no entities. CDataList takes the number after the lines.
std::string BlockList(uint32_t version, int lines, int blocks) {
  const uint16_t classNumber = static_cast<uint16_t>(lines == 0 ? 1 : lines + 2);
  const std::string record =
      std::string(BaseRecordBytes(version) + 12, '\0') + Bytes({0x00}) + Word(0);
  std::string bytes = Word(static_cast<uint16_t>(blocks));
  for (int i = 0; i < blocks; ++i) {
    bytes += (i == 0 ? NewClassTag("CDataList") : Word(0x8000 | classNumber)) + record;
  }
  return bytes;
}

}  // namespace

std::string MemoField(const std::string& memo) {
  if (memo.size() < 255) return Bytes({static_cast<unsigned>(memo.size())}) + memo;
  if (memo.size() < 65534) return Bytes({0xFF}) + Word(static_cast<uint16_t>(memo.size())) + memo;
  return Bytes({0xFF}) + Word(0xFFFF) + DWord(static_cast<uint32_t>(memo.size())) + memo;
}

std::string ZeroHeader(uint32_t version, const std::string& memoField) {
  for (const HeaderShape& shape : kShapes) {
    if (version >= shape.fromVersion) {
      // Zero numbers and empty names (a single 00 byte each) alike are zero bytes.
      return "JwwData." + DWord(version) + memoField +
             std::string(shape.fixedBytes + shape.names, '\0');
    }
  }
  return {};
}

std::string DrawingBytes(const HandDrawing& drawing) {
  return DrawingBytesWithMemoField(drawing, MemoField(drawing.memo));
}

std::string DrawingBytesWithMemoField(const HandDrawing& drawing, const std::string& memoField) {
  return ZeroHeader(drawing.version, memoField) + LineList(drawing.version, drawing.lines) +
         BlockList(drawing.version, drawing.lines, drawing.blocks);
}

}  // namespace tav1::test
