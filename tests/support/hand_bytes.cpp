/*
 * Composes drawing files as plain byte strings for tests to load or compare with. Numbers, strings
 * and class tags come from a few little-endian primitives; the header builder chains them block by
 * block and notes where each block starts. A zeroed header, a line list and a block-definition
 * list joined in that order make a whole drawing. The class numbers in the second list depend on
 * how many lines the first one holds, so both must be built from the same counts.
 */
#include "tests/support/hand_bytes.h"

#include <algorithm>
#include <cstring>

namespace tav1::test {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  bytes.reserve(values.size());
  for (const unsigned value : values) bytes += static_cast<char>(value & 0xFF);
  return bytes;
}

std::string Word(uint16_t value) {
  // The shift yields a signed int, hence the cast: a braced list of unsigned values accepts no
  // narrowing from int. Word(0x1234) gives 34 12.
  return Bytes({value & 0xFFu, static_cast<unsigned>(value >> 8)});
}

std::string DWord(uint32_t value) {
  return Bytes({value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu, value >> 24});
}

std::string DoubleBits(uint64_t bits) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Double(double value) {
  uint64_t bits;
  // memcpy takes the bit pattern without breaking the aliasing rules, and DoubleBits orders the
  // bytes by shifting, whatever the host's byte order. Double(1.0) gives 00 00 00 00 00 00 F0 3F.
  std::memcpy(&bits, &value, sizeof bits);
  return DoubleBits(bits);
}

std::string Str(std::string_view text) {
  // At the boundaries, length 254 gets the prefix FE, 255 gets FF FF 00, and 65534 gets the long
  // form FF FF FF FE FF 00 00.
  const size_t n = text.size();
  std::string prefix;
  if (n < 0xFF) {
    prefix = Bytes({static_cast<unsigned>(n)});
  } else if (n < 0xFFFE) {
    prefix = Bytes({0xFF}) + Word(static_cast<uint16_t>(n));
  } else {
    prefix = Bytes({0xFF}) + Word(0xFFFF) + DWord(static_cast<uint32_t>(n));
  }
  return prefix + std::string(text);
}

std::string NewClassTag(std::string_view name, uint16_t schema) {
  // The name "CDataSen" with schema 1 gives FF FF 01 00 08 00 and then the eight letters.
  return Word(0xFFFF) + Word(schema) + Word(static_cast<uint16_t>(name.size())) + std::string(name);
}

// The index must fit in 15 bits, or it would merge with the marker bit. ClassRef(1) is stored as
// 01 80.
std::string ClassRef(uint16_t index) { return Word(static_cast<uint16_t>(0x8000 | index)); }

std::string Repeat(std::string_view piece, size_t times) {
  std::string bytes;
  bytes.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) bytes += piece;
  return bytes;
}

std::string Hex(std::string_view bytes, size_t limit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // As a signed char, a byte from 80 up would be negative and index before the digit table.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (i > 0) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  if (bytes.size() > limit) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // The four-iterator mismatch stops at the shorter end, so when one string is the start of the
  // other, the difference is reported at the shorter length.
  const auto firstDifference =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin();
  const size_t from = firstDifference < 16 ? 0 : static_cast<size_t>(firstDifference) - 16;
  // A difference at byte 100 shows both sides from byte 84, up to 48 bytes each. When Hex cuts a
  // row, the total it adds counts from that start, not from the beginning of the file.
  return ::testing::AssertionFailure()
         << "first difference at byte " << firstDifference << " (" << actual.size() << " bytes, "
         << expected.size() << " expected)\n  actual from byte " << from << ":   "
         << Hex(actual.substr(std::min(from, actual.size())), 48) << "\n  expected from byte "
         << from << ": " << Hex(expected.substr(std::min(from, expected.size())), 48);
}

// A block that the version lacks keeps present false and uses up no numbers. In the lines with
// begin(k), the comma runs begin first, so the offset is taken before the block's bytes are added;
// it also keeps both parts under a leading if.
HeaderBytes BuildHeader(const HeaderRecipe& recipe) {
  HeaderBytes out;
  ByteWriter b;
  uint32_t n = 0;
  int block = 0;
  auto begin = [&](int number) {
    block = number;
    out.present[block] = true;
    out.offset[block] = b.size();
    out.firstNumber[block] = n + 1;
  };
  auto dwords = [&](int count) {
    for (int i = 0; i < count; ++i) b.DWord(recipe.zeroed ? 0 : ++n);
  };
  auto doubles = [&](int count) {
    for (int i = 0; i < count; ++i) b.Double(recipe.zeroed ? 0.0 : NumberedDouble(++n));
  };
  auto strings = [&](int count) {
    for (int i = 0; i < count; ++i) b.Str(recipe.strings);
  };
  auto reserved = [&](int count) {
    for (int i = 0; i < count; ++i) {
      // A number is used up even when the recipe fixes the reserved value, so fixing it leaves the
      // numbers of the later items unchanged.
      ++n;
      b.DWord(recipe.reserved ? *recipe.reserved : recipe.zeroed ? 0 : n);
    }
  };
  const uint32_t v = recipe.version;

  begin(1), b.Raw(recipe.magic);
  begin(2), b.DWord(v);
  begin(3), recipe.memoField ? b.Raw(*recipe.memoField) : b.Str(recipe.memo);
  n = 0;
  begin(4), dwords(1);
  begin(5), dwords(1);
  begin(6);
  // Each group takes 4 + 16 * 2 = 36 numbers, 576 in all, so in a numbered header block 6 starts
  // at 3 and block 7 at 579.
  for (int g = 0; g < 16; ++g) {
    dwords(2), doubles(1), dwords(1);
    for (int l = 0; l < 16; ++l) dwords(2);
  }
  begin(7), reserved(14);
  begin(8), dwords(5);
  begin(9), reserved(1);
  begin(10), dwords(1);
  begin(11), doubles(3);
  begin(12), dwords(2);
  begin(13), doubles(5);
  // Strings take no number, so blocks 14, 15 and 16 report the same first number.
  begin(14), strings(256);
  begin(15), strings(16);
  begin(16), doubles(2), dwords(1), doubles(1);
  if (v >= 300) begin(17), doubles(2);
  begin(18), dwords(1);
  begin(19), doubles(6);
  begin(20);
  // Block 20 is present in both cases but differs in layout: 8 * 28 = 224 bytes from version 300,
  // 4 * 24 = 96 bytes below it.
  if (v >= 300) {
    for (int e = 0; e < 8; ++e) doubles(3), dwords(1);
  } else {
    for (int e = 0; e < 4; ++e) doubles(3);
  }
  if (v >= 300) {
    begin(21);
    for (int e = 0; e < 2; ++e) doubles(3), dwords(1);
  }
  begin(22), doubles(10);
  begin(23), doubles(1);
  begin(24), dwords(20);
  begin(25);
  for (int e = 0; e < 10; ++e) dwords(2), doubles(1);
  begin(26), dwords(32);
  begin(27), dwords(25);
  begin(28), dwords(16);
  begin(29), dwords(11);
  if (v >= 223) begin(30), dwords(5), doubles(5);
  if (v >= 225) begin(31), doubles(4);
  if (v >= 230) begin(32), dwords(2);
  if (v >= 420) {
    begin(33), dwords(514);
    begin(34);
    for (int e = 0; e < 257; ++e) strings(1), dwords(2), doubles(1);
    begin(35), dwords(132);
    begin(36);
    for (int e = 0; e < 33; ++e) strings(1), dwords(1), doubles(10);
  }
  begin(37);
  for (int e = 0; e < 10; ++e) doubles(3), dwords(1);
  begin(38), doubles(3), dwords(2), doubles(2), dwords(1), doubles(6);
  out.bytes = b.str();
  return out;
}

namespace {

// The base record of an entity with every value zero: group, pen style, pen colour, pen width
// only from version 351, layer, layer group, flags.
size_t BaseRecordBytes(uint32_t version) { return version >= 351 ? 15 : 13; }

// Entity list of all-zero lines: CDataSen becomes class 1 and the lines objects 2, 3, ...
std::string LineList(uint32_t version, int lines) {
  const std::string record(BaseRecordBytes(version) + 32, '\0');
  ByteWriter b;
  b.Word(static_cast<uint16_t>(lines));
  for (int i = 0; i < lines; ++i) {
    b.Raw(i == 0 ? NewClassTag("CDataSen") : ClassRef(1)).Raw(record);
  }
  return b.str();
}

// Block-definition list of empty definitions: number, referenced flag and time zero, an empty
// name and no entities. CDataList takes the number after the lines.
std::string BlockList(uint32_t version, int lines, int blocks) {
  // With three lines the class is 1 and the objects are 2 to 4, so CDataList becomes 5; with no
  // lines it is the first thing numbered.
  const uint16_t classNumber = static_cast<uint16_t>(lines == 0 ? 1 : lines + 2);
  const std::string record = std::string(BaseRecordBytes(version) + 12, '\0') + Str("") + Word(0);
  ByteWriter b;
  b.Word(static_cast<uint16_t>(blocks));
  for (int i = 0; i < blocks; ++i) {
    b.Raw(i == 0 ? NewClassTag("CDataList") : ClassRef(classNumber)).Raw(record);
  }
  return b.str();
}

}  // namespace

std::string ZeroHeader(uint32_t version, const std::string& memoField) {
  return BuildHeader(Header(version).Zeroed().WithMemoField(memoField)).bytes;
}

std::string DrawingBytes(const HandDrawing& drawing) {
  return DrawingBytesWithMemoField(drawing, Str(drawing.memo));
}

std::string DrawingBytesWithMemoField(const HandDrawing& drawing, const std::string& memoField) {
  // The memo inside the drawing is not used here, only memoField.
  return ZeroHeader(drawing.version, memoField) + LineList(drawing.version, drawing.lines) +
         BlockList(drawing.version, drawing.lines, drawing.blocks);
}

std::string WithMemo(const std::string& fileBytes, const std::string& oldMemo,
                     const std::string& newMemo) {
  const std::string oldField = Str(oldMemo);
  // EXPECT_TRUE records the failure and lets the function go on. A file shorter than kMemoOffset
  // makes substr throw std::out_of_range instead.
  EXPECT_TRUE(SameBytes(fileBytes.substr(kMemoOffset, oldField.size()), oldField))
      << "the file does not hold the memo where expected";
  return fileBytes.substr(0, kMemoOffset) + Str(newMemo) +
         fileBytes.substr(kMemoOffset + oldField.size());
}

}  // namespace tav1::test
