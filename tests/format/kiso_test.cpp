// The drawing header: its size and layout per version, where each block's values land, the
// leading bytes, the reserved DWORDs, string prefixes, partial loads and g_pKiso.
#include "format/kiso.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/archive.h"
#include "format/exceptions.h"
#include "format/memory_file.h"
#include "tests/support/hand_bytes.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::Header;
using tav1::test::HeaderBytes;
using tav1::test::HeaderRecipe;
using tav1::test::NumberedDouble;

// Checks CKiso::Serialize in both directions against header bytes assembled by hand. Save and Load
// push a header through an in-memory archive, while BuildHeader supplies reference bytes with the
// offset, presence and first number of the blocks. Its scalars are numbered upward from 1 at block
// 4, so a wrong number in a member shows which read went astray. Constructing a CKiso also sets
// g_pKiso, global state that the last tests follow. Save closes the archive before taking the
// bytes, so that everything stored has reached the file.
std::string Save(CKiso& kiso) {
  MemoryFile file;
  CArchive ar(file, CArchive::store);
  kiso.Serialize(ar);
  ar.Close();
  return file.Bytes();
}

// Lets CArchiveException pass to the caller, with the members read before the failure already
// changed. A header that holds values is not reset first.
void Load(CKiso& kiso, const std::string& bytes) {
  MemoryFile file("header.jww", bytes);
  CArchive ar(file, CArchive::load);
  kiso.Serialize(ar);
}

// Works on its own copy of the bytes. At least four bytes must follow offset: nearer the end the
// string would grow, and past the end replace throws std::out_of_range.
std::string PatchDWord(std::string bytes, size_t offset, uint32_t value) {
  ByteWriter b;
  b.DWord(value);
  bytes.replace(offset, 4, b.str());
  return bytes;
}

// Neighbours such as 222/223, 224/225, 229/230, 299/300 and 419/420 lie on either side of a layout
// change. The last two are negative as signed 32-bit values, so a signed comparison would give
// them the oldest layout.
const uint32_t kVersions[] = {0,   222, 223, 224, 225, 229,         230,        299,
                              300, 350, 419, 420, 600, 0x80000000u, 0xFFFFFFFFu};

TEST(KisoLayout, HeaderSizeFollowsTheVersionBands) {
  struct Case {
    uint32_t version;
    size_t bytesOutsideStrings;
    size_t strings;
  };
  // The fixed part grows by 60 bytes at 223, 32 at 225, 8 at 230 and 200 at 300. Version 420 adds
  // 9,468 bytes and 290 strings.
  const Case cases[] = {
      {0, 3764, 273},
      {222, 3764, 273},
      {223, 3824, 273},
      {224, 3824, 273},
      {225, 3856, 273},
      {229, 3856, 273},
      {230, 3864, 273},
      {299, 3864, 273},
      {300, 4064, 273},
      {419, 4064, 273},
      {420, 13532, 563},
      {600, 13532, 563},
      {0x80000000u, 13532, 563},  // above every threshold when read as unsigned
      {0xFFFFFFFFu, 13532, 563},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CKiso kiso;
    kiso.m_nVersion = c.version;
    // Every string empty: one prefix byte each.
    EXPECT_EQ(Save(kiso).size(), c.bytesOutsideStrings + c.strings);
    EXPECT_EQ(BuildHeader(Header(c.version)).bytes.size(), c.bytesOutsideStrings + c.strings);
  }
  CKiso v230;
  v230.m_nVersion = 230;
  EXPECT_EQ(Save(v230).size(), 4137u);
  CKiso v420;
  v420.m_nVersion = 420;
  EXPECT_EQ(Save(v420).size(), 14095u);
}

TEST(KisoLayout, SavedHeaderStartsWithMagicVersionAndMemo) {
  CKiso kiso;
  kiso.m_nVersion = 351;
  kiso.m_strMemo = "\x90\x7D\x96\xCA";  // 図面
  const std::string saved = Save(kiso);
  // 21 bytes: 8 of magic, 4 of version, a length byte, 4 of memo and block 4, still zero in a
  // fresh header. The length counts Shift_JIS bytes, so two characters give 4.
  const std::string expected =
      ByteWriter().Raw("JwwData.").DWord(351).Byte(4).Raw("\x90\x7D\x96\xCA").DWord(0).str();
  EXPECT_EQ(saved.substr(0, expected.size()), expected);
}

TEST(KisoLayout, Block4FollowsTheMemoString) {
  struct Case {
    size_t memoLength;
    size_t block4Offset;
    std::string prefix;
  };
  // An empty memo has one prefix byte, so block 4 starts at 8 + 4 + 1 = 13. For 300 bytes the
  // prefix is FF and the WORD 0x012C, low byte first, giving 8 + 4 + 3 + 300 = 315. The lone zero
  // byte needs its explicit length, or the string would come out empty.
  const Case cases[] = {
      {0, 13, std::string("\x00", 1)},
      {300, 315, "\xFF\x2C\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memoLength);
    CKiso kiso;
    kiso.m_nVersion = 420;
    kiso.m_strMemo = std::string(c.memoLength, 'm');
    kiso.m_block04 = 0xA1B2C3D4;
    kiso.m_block05 = 0x01020304;
    const std::string saved = Save(kiso);
    EXPECT_EQ(saved.substr(12, c.prefix.size()), c.prefix);
    EXPECT_EQ(saved.substr(c.block4Offset, 8), "\xD4\xC3\xB2\xA1\x04\x03\x02\x01");

    CKiso loaded;
    Load(loaded, BuildHeader(Header(420).WithMemo(std::string(c.memoLength, 'm'))).bytes);
    EXPECT_EQ(loaded.m_strMemo.Length(), c.memoLength);
    EXPECT_EQ(loaded.m_block04, 1u);
  }
}

// The first scalar of every block, as a number, to check where a load put each block.
struct BlockProbe {
  int block;
  bool isDouble;
  // Returning double lets one signature serve both kinds of member, since a uint32_t converts to
  // double without loss.
  std::function<double(const CKiso&)> first;
};

// Blocks 7, 14 and 15 have no probe: 7 shares m_nReserved with block 9, which overwrites it, and
// the other two hold names. A block added without an entry here would go unchecked by the loop in
// the per-version load test.
std::vector<BlockProbe> BlockProbes() {
  return {
      {4, false, [](const CKiso& k) { return k.m_block04; }},
      {5, false, [](const CKiso& k) { return k.m_block05; }},
      {6, false, [](const CKiso& k) { return k.m_aLayerGroup[0].groupValue1; }},
      {8, false, [](const CKiso& k) { return k.m_block08[0]; }},
      {9, false, [](const CKiso& k) { return k.m_nReserved; }},  // the last one read
      {10, false, [](const CKiso& k) { return k.m_block10; }},
      {11, true, [](const CKiso& k) { return k.m_block11[0]; }},
      {12, false, [](const CKiso& k) { return k.m_block12[0]; }},
      {13, true, [](const CKiso& k) { return k.m_block13[0]; }},
      {16, true, [](const CKiso& k) { return k.m_block16.value1; }},
      {17, true, [](const CKiso& k) { return k.m_block17[0]; }},
      {18, false, [](const CKiso& k) { return k.m_block18; }},
      {19, true, [](const CKiso& k) { return k.m_block19[0]; }},
      {20, true, [](const CKiso& k) { return k.m_block20[0].value1; }},
      {21, true, [](const CKiso& k) { return k.m_block21[0].value1; }},
      {22, true, [](const CKiso& k) { return k.m_block22[0]; }},
      {23, true, [](const CKiso& k) { return k.m_block23; }},
      {24, false, [](const CKiso& k) { return k.m_block24[0].value1; }},
      {25, false, [](const CKiso& k) { return k.m_block25[0].value1; }},
      {26, false, [](const CKiso& k) { return k.m_block26[0][0]; }},
      {27, false, [](const CKiso& k) { return k.m_block27[0][0]; }},
      {28, false, [](const CKiso& k) { return k.m_block28[0][0]; }},
      {29, false, [](const CKiso& k) { return k.m_block29[0]; }},
      {30, false, [](const CKiso& k) { return k.m_block30.dwords[0]; }},
      {31, true, [](const CKiso& k) { return k.m_block31[0]; }},
      {32, false, [](const CKiso& k) { return k.m_block32[0]; }},
      {33, false, [](const CKiso& k) { return k.m_block33[0].value1; }},
      {34, false, [](const CKiso& k) { return k.m_block34[0].value1; }},
      {35, false, [](const CKiso& k) { return k.m_block35[0][0]; }},
      {36, false, [](const CKiso& k) { return k.m_block36[0].value1; }},
      {37, true, [](const CKiso& k) { return k.m_block37[0].value1; }},
      {38, true, [](const CKiso& k) { return k.m_block38.value1; }},
  };
}

class KisoPerVersion : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KisoPerVersion, LoadPutsEveryBlockIntoItsMember) {
  const HeaderBytes hand = BuildHeader(Header(GetParam()).WithMemo("memo"));
  CKiso kiso;
  Load(kiso, hand.bytes);
  EXPECT_EQ(kiso.m_nVersion, GetParam());
  EXPECT_EQ(kiso.m_strMemo, "memo");
  EXPECT_EQ(kiso.m_strMagic, "JwwData.");
  for (const BlockProbe& probe : BlockProbes()) {
    // A block this version lacks has no number to compare with.
    if (!hand.present[probe.block]) continue;
    SCOPED_TRACE(probe.block);
    const uint32_t n = hand.firstNumber[probe.block];
    EXPECT_EQ(probe.first(kiso), probe.isDouble ? NumberedDouble(n) : n);
  }
  // Fields inside the entries, counted by hand from the block table.
  const uint32_t groups = hand.firstNumber[6];  // 36 scalars per group, layers after 4
  // A group is 4 scalars and 16 layers of 2. The last layerValue2 is therefore at 15 * 36 + 4 + 31
  // = 575, the final one of 576.
  EXPECT_EQ(kiso.m_aLayerGroup[0].groupValue3, NumberedDouble(groups + 2));
  EXPECT_EQ(kiso.m_aLayerGroup[0].groupValue4, groups + 3);
  EXPECT_EQ(kiso.m_aLayerGroup[1].layers[0].layerValue1, groups + 36 + 4);
  EXPECT_EQ(kiso.m_aLayerGroup[15].layers[15].layerValue2, groups + 15 * 36 + 4 + 31);
  EXPECT_EQ(kiso.m_block16.value3, hand.firstNumber[16] + 2);
  // Three scalars per entry put value3 of entry 9 at 9 * 3 + 2 = 29. In the table of fives below,
  // [4][4] is at 4 * 5 + 4 = 24.
  EXPECT_EQ(kiso.m_block25[9].value3, NumberedDouble(hand.firstNumber[25] + 29));
  EXPECT_EQ(kiso.m_block27[4][4], hand.firstNumber[27] + 24);
  EXPECT_EQ(kiso.m_block38.value8, hand.firstNumber[38] + 7);
  EXPECT_EQ(kiso.m_block38.doubles[5], NumberedDouble(hand.firstNumber[38] + 13));
  // Block 20 changes shape at 300. From there entries have four scalars, so value4 of entry 7 is
  // at 7 * 4 + 3 = 31; before that they have three, and value3 of entry 3 is at 3 * 3 + 2 = 11.
  if (GetParam() >= 300) {
    EXPECT_EQ(kiso.m_block20[7].value4, hand.firstNumber[20] + 31);
  } else {
    EXPECT_EQ(kiso.m_block20[3].value3, NumberedDouble(hand.firstNumber[20] + 11));
  }
  if (GetParam() >= 420) {
    EXPECT_EQ(kiso.m_block34[256].value3, NumberedDouble(hand.firstNumber[34] + 3 * 256 + 2));
    EXPECT_EQ(kiso.m_block36[32].doubles[9], NumberedDouble(hand.firstNumber[36] + 11 * 32 + 10));
  }
}

TEST_P(KisoPerVersion, LoadThenSaveGivesTheSameBytes) {
  // The reserved DWORDs must be equal for a byte-exact round trip, because CKiso keeps one value
  // for them. The 300-byte memo and the six-byte names cover the long and the short string prefix.
  const HeaderBytes hand = BuildHeader(Header(GetParam())
                                           .WithMemo(std::string(300, 'x'))
                                           .WithStrings("\x83\x8C\x83\x43\x83\x84")  // レイヤ
                                           .WithReserved(7));
  CKiso kiso;
  Load(kiso, hand.bytes);
  EXPECT_EQ(Save(kiso), hand.bytes);
}

INSTANTIATE_TEST_SUITE_P(Versions, KisoPerVersion, ::testing::ValuesIn(kVersions));

TEST(KisoReserved, LastReservedValueIsWrittenIntoAllFifteenPlaces) {
  const HeaderBytes hand = BuildHeader(Header(420));
  std::string input = hand.bytes;
  // Block 7 holds 14 of the reserved DWORDs and block 9 the fifteenth. The values 1 to 14 and then
  // 99 show which one the load keeps.
  for (uint32_t i = 0; i < 14; ++i) input = PatchDWord(input, hand.offset[7] + 4 * i, i + 1);
  input = PatchDWord(input, hand.offset[9], 99);

  CKiso kiso;
  Load(kiso, input);
  EXPECT_EQ(kiso.m_nReserved, 99u);

  std::string expected = input;
  // Block 9 already holds 99 in the input, so only block 7 changes.
  for (uint32_t i = 0; i < 14; ++i) expected = PatchDWord(expected, hand.offset[7] + 4 * i, 99);
  EXPECT_EQ(Save(kiso), expected);
}

TEST(KisoMagic, LeadingBytesAreKeptButNeverWritten) {
  struct Case {
    std::string magic;
    std::string kept;
  };
  // The kept text ends at the first zero byte, so eight zeros leave an empty string.
  const Case cases[] = {
      {"JwwData.", "JwwData."},
      {"jwwdata.", "jwwdata."},
      {std::string("Jww\0Data", 8), "Jww"},
      {std::string(8, '\0'), ""},
      {"\x81\x40\x81\x40XYZW", "\x81\x40\x81\x40XYZW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    const HeaderBytes hand = BuildHeader(Header(300).WithMagic(c.magic).WithReserved(5));
    CKiso kiso;
    Load(kiso, hand.bytes);
    EXPECT_EQ(kiso.m_strMagic, c.kept);
    // Block 4 still reads as 1, which shows that the load steps over eight bytes even when it
    // keeps fewer.
    EXPECT_EQ(kiso.m_block04, 1u);
    const std::string saved = Save(kiso);
    EXPECT_EQ(saved, "JwwData." + hand.bytes.substr(8));
  }
}

TEST(KisoMagic, StoringIgnoresTheHeldMagic) {
  CKiso kiso;
  kiso.m_strMagic = "whatever";
  kiso.m_nVersion = 100;
  EXPECT_EQ(Save(kiso).substr(0, 8), "JwwData.");
}

TEST(KisoStrings, LongPrefixesAndUtf16MarkerAreWrittenBackShortest) {
  const HeaderBytes hand = BuildHeader(Header(420).WithReserved(3));
  // Layer name 0 with a WORD length below 255, layer name 1 marked as UTF-16 ("図" U+56F3),
  // group name 0 of 300 bytes (FF and a WORD, as it must be).
  std::string input = hand.bytes;
  const size_t names = hand.offset[14];
  // After the marker FF FE FF comes a count of 16-bit units, here 1, then the unit with its low
  // byte first. The explicit length 8 is needed because the first piece contains a zero byte.
  input.replace(names, 2, std::string("\xFF\x05\x00hello", 8) + "\xFF\xFE\xFF\x01\xF3\x56");
  // The names above went from 2 bytes to 8 + 6 = 14, moving what follows by 12. This sum must be
  // taken after that replacement and before the next one.
  const size_t groupNames = hand.offset[15] + (input.size() - hand.bytes.size());
  input.replace(groupNames, 1, ByteWriter().Byte(0xFF).Word(300).Raw(std::string(300, 'g')).str());

  CKiso kiso;
  Load(kiso, input);
  EXPECT_EQ(kiso.m_astrLayerName[0], "hello");
  EXPECT_EQ(kiso.m_astrLayerName[1], "\x90\x7D");  // 図
  EXPECT_EQ(kiso.m_astrGroupName[0], std::string(300, 'g'));

  std::string expected = hand.bytes;
  expected.replace(names, 2, ByteWriter().Str("hello").Str("\x90\x7D").str());
  // In their shortest form the two names take 6 + 3 = 9 bytes, so the shift here is 7.
  const size_t expectedGroupNames = hand.offset[15] + (expected.size() - hand.bytes.size());
  expected.replace(expectedGroupNames, 1, ByteWriter().Str(std::string(300, 'g')).str());
  EXPECT_EQ(Save(kiso), expected);
}

TEST(KisoPartialLoad, EndInsideBlock6FailsAfterTakingTheVersion) {
  CKiso kiso;
  Load(kiso, BuildHeader(Header(300).WithMagic("oldMagic")).bytes);
  ASSERT_EQ(kiso.m_strMagic, "oldMagic");

  const HeaderBytes hand = BuildHeader(Header(420).WithMemo("new"));
  // Blocks 4 and 5 are read whole before the cut, so their new values must be in place after the
  // failure.
  const size_t cut = hand.offset[6] + 100;
  try {
    Load(kiso, hand.bytes.substr(0, cut));
    FAIL() << "a header cut inside block 6 loaded";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(kiso.m_nVersion, 420u);
  EXPECT_EQ(kiso.m_strMemo, "new");
  EXPECT_EQ(kiso.m_block05, 2u);
  EXPECT_EQ(kiso.m_strMagic, "oldMagic");  // set only by a complete load
}

TEST(KisoPartialLoad, FileShorterThanTheMagicFailsAtTheVersion) {
  // The version occupies bytes 8 to 11, so inputs of 0, 3, 8 and 10 bytes all end before it is
  // complete.
  for (const std::string& input : {std::string(), std::string("Jww"), std::string("JwwData."),
                                   std::string("JwwData.\x01\x02", 10)}) {
    SCOPED_TRACE(input.size());
    CKiso kiso;
    kiso.m_nVersion = 77;
    kiso.m_strMagic = "before";
    EXPECT_THROW(Load(kiso, input), CArchiveException);
    EXPECT_EQ(kiso.m_strMagic, "before");
    EXPECT_EQ(kiso.m_nVersion, 77u);
  }
}

TEST(KisoReuse, BlocksAbsentFromTheNewVersionKeepEarlierValuesButAreNotWritten) {
  const HeaderBytes first = BuildHeader(Header(420).WithReserved(1));
  CKiso kiso;
  Load(kiso, first.bytes);
  const uint32_t block33First = first.firstNumber[33];
  // Entry 7 of the four-scalar form begins 7 * 4 = 28 numbers after the block's first. The load of
  // version 299 does not touch that entry.
  const uint32_t block20Entry7 = first.firstNumber[20] + 28;

  // Numbered the same way, the shorter layout puts other numbers into the blocks it has.
  const HeaderBytes older = BuildHeader(Header(299).WithReserved(1));
  Load(kiso, older.bytes);

  EXPECT_EQ(kiso.m_nVersion, 299u);
  EXPECT_EQ(kiso.m_block33[0].value1, block33First);  // left from the first load
  EXPECT_EQ(kiso.m_block20[7].value1, NumberedDouble(block20Entry7));
  EXPECT_EQ(kiso.m_block20[0].value4, first.firstNumber[20] + 3);  // DWORD of the long form
  EXPECT_EQ(kiso.m_block20[0].value1, NumberedDouble(older.firstNumber[20]));
  // The save follows m_nVersion, now 299, so values left from version 420 do not reach the output.
  EXPECT_EQ(Save(kiso), older.bytes);
}

TEST(KisoPointer, DrawingHeaderSetsAndClearsTheGlobalPointer) {
  {
    CKiso first;
    EXPECT_EQ(g_pKiso, &first);
    {
      CKiso second;
      EXPECT_EQ(g_pKiso, &second);
    }
    // Destroying the current header clears the pointer and does not return it to the earlier
    // header, so first is made current again by hand below.
    EXPECT_EQ(g_pKiso, nullptr);  // never left dangling
    g_pKiso = &first;
    {
      // A header made through its runtime class neither takes the pointer when created nor clears
      // it when destroyed.
      auto fromRegistry = CKiso::classCKiso.CreateObject();
      EXPECT_EQ(g_pKiso, &first);
    }
    EXPECT_EQ(g_pKiso, &first);  // a header that is not current leaves it alone
  }
  EXPECT_EQ(g_pKiso, nullptr);
}

TEST(KisoPointer, HeaderNamedInAFileDoesNotBecomeTheDrawingHeader) {
  CKiso drawing;
  drawing.m_nVersion = 351;
  const HeaderBytes record = BuildHeader(Header(200));
  const std::string input =
      ByteWriter().NewClass("CKiso").str() + record.bytes;  // a tagged header record

  MemoryFile file("tagged.jww", input);
  CArchive ar(file, CArchive::load);
  // The archive creates this second CKiso itself and passes its ownership to result.created, so
  // drawing must stay both current and unchanged.
  CArchive::ReadResult result = ar.ReadObject();
  ASSERT_NE(result.created, nullptr);
  auto* tagged = dynamic_cast<CKiso*>(result.created.get());
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->m_nVersion, 200u);
  EXPECT_EQ(g_pKiso, &drawing);
  EXPECT_EQ(drawing.m_nVersion, 351u);
  EXPECT_EQ(std::string(CKiso::classCKiso.m_lpszClassName), "CKiso");
  EXPECT_EQ(CKiso::classCKiso.m_wSchema, 0x80000001u);
}

}  // namespace
}  // namespace jww
