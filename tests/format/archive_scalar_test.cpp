// Scalars, counts, raw bytes and the transfer buffer of CArchive, checked against bytes
// written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/format/archive_toy_classes.h"

namespace tav1::test {
namespace {

using jww::CArchive;
using jww::CArchiveException;

// Drives CArchive in both directions over files in memory and compares the outcome with bytes
// written by hand. StoreBytes runs a lambda on a storing archive, closes it and returns the file's
// bytes; LoadBytes runs one on a loading archive, and LoadFailure hands back the exception it
// raised. Storing and loading are each held against the same literal bytes, so an error shared by
// writer and reader cannot cancel out. Tests that look at the file itself build the archive
// directly, and there Close must run before the last buffered bytes can be expected in the file.
uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(ArchiveScalarTest, ScalarsAreLittleEndianAtTheirNaturalWidth) {
  const std::string expected = Bytes({0xAB,                                            // BYTE
                                      0x34, 0x12,                                      // WORD
                                      0xEF, 0xCD, 0xAB, 0x89,                          // DWORD
                                      0xFE, 0xFF, 0xFF, 0xFF,                          // LONG -2
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // 1.5
                                      0x00, 0x10, 0x5E, 0x5F});                        // time
  EXPECT_EQ(Hex(StoreBytes([](CArchive& ar) {
              ar.WriteByte(0xAB);
              ar.WriteWord(0x1234);
              ar.WriteDWord(0x89ABCDEF);
              ar.WriteLong(-2);
              ar.WriteDouble(1.5);
              ar.WriteTime(0x5F5E1000);
            })),
            Hex(expected));

  LoadBytes(expected, [](CArchive& ar) {
    EXPECT_EQ(ar.ReadByte(), 0xAB);
    EXPECT_EQ(ar.ReadWord(), 0x1234);
    EXPECT_EQ(ar.ReadDWord(), 0x89ABCDEFu);
    EXPECT_EQ(ar.ReadLong(), -2);
    EXPECT_EQ(ar.ReadDouble(), 1.5);
    EXPECT_EQ(ar.ReadTime(), 0x5F5E1000u);
    // 1 + 2 + 4 + 4 + 8 + 4 = 23: the position counts bytes consumed by items, not bytes fetched
    // into the buffer.
    EXPECT_EQ(ar.GetPosition(), 23u);
    EXPECT_EQ(ar.GetRemainingBytes(), 0u);
    return 0;
  });
}

// Values are compared as bit patterns because == cannot judge them: a NaN is unequal even to
// itself, and negative zero equals positive zero.
TEST(ArchiveScalarTest, DoublesKeepEveryBitPattern) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t bits;
  };
  const Case cases[] = {
      {"negative zero", Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), 0x8000000000000000u},
      {"quiet NaN with payload", Bytes({0x23, 0x01, 0, 0, 0, 0, 0xF8, 0x7F}), 0x7FF8000000000123u},
      {"signalling NaN", Bytes({0x01, 0, 0, 0, 0, 0, 0xF0, 0x7F}), 0x7FF0000000000001u},
      {"negative NaN", Bytes({0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0xF8, 0xFF}), 0xFFF80000DEADBEEFu},
      {"smallest denormal", Bytes({0x01, 0, 0, 0, 0, 0, 0, 0}), 0x0000000000000001u},
      {"negative infinity", Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0xFF}), 0xFFF0000000000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double read = LoadBytes(c.bytes, [](CArchive& ar) { return ar.ReadDouble(); });
    EXPECT_EQ(BitsOf(read), c.bits);
    EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.WriteDouble(read); })), Hex(c.bytes));
    // Transfer takes its value by reference and picks the direction from the archive, so it gets a
    // copy that is not const. On a storing archive it must give the same bytes as WriteDouble.
    double transferred = read;
    EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.Transfer(transferred); })), Hex(c.bytes));
  }
}

// The reported offset is where the unfinished item began, not where the file ended. In the double
// case the DWORD takes bytes 0 to 3, five bytes are left where eight are needed, and the failure
// names byte 4.
TEST(ArchiveScalarTest, AScalarCutShortByTheEndOfTheFileFailsAtItsStart) {
  struct Case {
    const char* name;
    std::string bytes;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    void (*read)(CArchive&);
    uint64_t offset;
  };
  // The last case shows that a long count is two reads: the WORD 0xFFFF at byte 0 succeeds, then
  // the DWORD fails, so the offset is 2 and not the start of the count.
  const Case cases[] = {
      {"BYTE in an empty file", "", [](CArchive& ar) { ar.ReadByte(); }, 0},
      {"WORD with one byte left", Bytes({0x01}), [](CArchive& ar) { ar.ReadWord(); }, 0},
      {"DWORD after a WORD", Bytes({1, 0, 1, 2, 3}),
       [](CArchive& ar) {
         ar.ReadWord();
         ar.ReadDWord();
       },
       2},
      {"double in the middle", Bytes({1, 2, 3, 4, 0, 0, 0, 0, 0}),
       [](CArchive& ar) {
         ar.ReadDWord();
         ar.ReadDouble();
       },
       4},
      {"count's DWORD", Bytes({0xFF, 0xFF, 1, 0}), [](CArchive& ar) { ar.ReadCount(); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = LoadFailure(c.bytes, c.read);
    // Everything below dereferences the optional, which is empty when nothing was thrown.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_cause, CArchiveException::endOfFile);
    EXPECT_EQ(failure->m_strFileName, "");  // an end of file names no path
    EXPECT_EQ(failure->m_offset, c.offset);
    EXPECT_STREQ(failure->what(),
                 ("unexpected end of file at byte " + std::to_string(c.offset)).c_str());
  }
}

// The WORD 0xFFFF announces a DWORD, so it cannot stand for the count 65535 itself. That makes
// 65534 the largest two-byte count, while 65535 already takes six bytes.
TEST(ArchiveScalarTest, CountsUseAWordBelow65535AndADWordFromThere) {
  struct Case {
    size_t count;
    std::string bytes;
  };
  // For example 70000 is 0x00011170, written as the announcing FF FF and then 70 11 01 00. The
  // last row is the largest value the DWORD can carry.
  const Case cases[] = {
      {0, Bytes({0x00, 0x00})},
      {3, Bytes({0x03, 0x00})},
      {65534, Bytes({0xFE, 0xFF})},
      {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
      {0xFFFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.WriteCount(c.count); })), Hex(c.bytes));
    EXPECT_EQ(LoadBytes(c.bytes, [](CArchive& ar) { return ar.ReadCount(); }), c.count);
  }
  // A small count in the long form is read as it stands.
  EXPECT_EQ(LoadBytes(Bytes({0xFF, 0xFF, 5, 0, 0, 0}), [](CArchive& ar) { return ar.ReadCount(); }),
            5u);
}

// The argument of ReadCount is the least number of bytes an element takes. Three elements of two
// bytes need 6 bytes and only 4 follow, so the call throws before the caller can size anything by
// the count. Without the argument, as in the test above, a count of 70000 is accepted with nothing
// behind it.
TEST(ArchiveScalarTest, ACountTheRestOfTheFileCannotHoldFailsAsEndOfFile) {
  // Four bytes follow the count: two elements of two bytes fit, three do not.
  const std::string twoFit = Bytes({0x02, 0x00, 1, 2, 3, 4});
  EXPECT_EQ(LoadBytes(twoFit, [](CArchive& ar) { return ar.ReadCount(2); }), 2u);

  const std::string threeClaimed = Bytes({0xAA, 0x03, 0x00, 1, 2, 3, 4});
  const auto failure = LoadFailure(threeClaimed, [](CArchive& ar) {
    ar.ReadByte();
    ar.ReadCount(2);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->m_cause, CArchiveException::endOfFile);
  // Here the offset is the start of the count, just after the leading 0xAA, although both of its
  // bytes were read before the check failed.
  EXPECT_EQ(failure->m_offset, 1u);
  EXPECT_STREQ(failure->what(), "count of 3 elements runs past the end of the file at byte 1");
}

// Every item written or read with its start a few bytes before, at and after the end of a
// buffer: the bytes must be the same as without any buffer boundary.
TEST(ArchiveScalarTest, ItemsStraddlingTheBufferEndAreWrittenAndReadWhole) {
  const std::string items = Bytes({0x11,                                            // BYTE
                                   0x22, 0x33,                                      // WORD
                                   0x44, 0x55, 0x66, 0x77,                          // DWORD
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xBF,  // -1.5
                                   0x03, 'a',  'b',  'c',                           // string
                                   0xFF, 0xFF, 0x10, 0x00, 0x01, 0x00})             // count 65552
                            + "raw";
  for (const size_t bufferSize : {size_t{16}, size_t{4096}}) {
    // The lead shifts the items one byte at a time, so that the boundary falls at different places
    // within and between them. With 16 bytes and lead 7 the double starts at byte 14 and has two
    // bytes before the boundary and six after it; the 28 bytes of items then end at 35, past a
    // second boundary at 32. With lead 16 the first item starts exactly on the boundary.
    for (size_t lead = bufferSize - 9; lead <= bufferSize + 1; ++lead) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", lead " + std::to_string(lead));
      const std::string filler(lead, '\x5A');
      const std::string expected = filler + items;
      const std::string written = StoreBytes(
          [&](CArchive& ar) {
            ar.Write(filler.data(), filler.size());
            ar.WriteByte(0x11);
            ar.WriteWord(0x3322);
            ar.WriteDWord(0x77665544);
            ar.WriteDouble(-1.5);
            ar.WriteString("abc");
            ar.WriteCount(65552u);
            ar.Write("raw", 3);
          },
          bufferSize);
      // Comparing from lead onwards keeps up to 4097 filler bytes out of a failure message; the
      // size check below still notices lost or extra ones.
      EXPECT_EQ(written.substr(lead), expected.substr(lead));
      EXPECT_EQ(written.size(), expected.size());

      LoadBytes(
          expected,
          [&](CArchive& ar) {
            std::string lead_bytes(lead, '\0');
            EXPECT_EQ(ar.Read(lead_bytes.data(), lead), lead);
            EXPECT_EQ(lead_bytes, filler);
            EXPECT_EQ(ar.ReadByte(), 0x11);
            EXPECT_EQ(ar.ReadWord(), 0x3322);
            EXPECT_EQ(ar.ReadDWord(), 0x77665544u);
            EXPECT_EQ(ar.ReadDouble(), -1.5);
            EXPECT_EQ(ar.ReadString(), "abc");
            EXPECT_EQ(ar.ReadCount(), 65552u);
            char raw[8] = {};
            // Asks for 8 bytes with 3 left: unlike the scalar reads, a raw read returns the
            // shorter count and does not throw.
            EXPECT_EQ(ar.Read(raw, sizeof raw), 3u);
            EXPECT_EQ(std::string(raw, 3), "raw");
            EXPECT_EQ(ar.GetPosition(), expected.size());
            return 0;
          },
          bufferSize);
    }
  }
}

// A file in memory that records the calls the archive makes on it.
class CountingFile : public jww::CFile {
 public:
  explicit CountingFile(std::string_view bytes = "") : m_file(kDrawingPath, bytes) {}
  size_t Read(void* buffer, size_t count) override {
    // Records the size asked for, not the size delivered. The expectations on readSizes depend on
    // this when the file ends inside a buffer.
    readSizes.push_back(count);
    return m_file.Read(buffer, count);
  }
  void Write(const void* buffer, size_t count) override {
    writeSizes.push_back(count);
    m_file.Write(buffer, count);
  }
  uint64_t GetLength() const override { return m_file.GetLength(); }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_file.GetFilePath(); }
  const std::string& Bytes() const { return m_file.Bytes(); }

  std::vector<size_t> readSizes;
  std::vector<size_t> writeSizes;

 private:
  jww::MemoryFile m_file;
};

TEST(ArchiveScalarTest, TheFileIsTouchedOncePerBufferNotPerScalar) {
  // 3073 DWORDs, or 12292 bytes, which leaves 4 bytes for a fourth buffer.
  constexpr size_t kWords = 3 * 4096 / 4 + 1;  // three full buffers and one DWORD
  CountingFile target;
  {
    CArchive ar(target, CArchive::store, 4096, ToyRegistry());
    for (uint32_t i = 0; i < kWords; ++i) ar.WriteDWord(i);
    // The third buffer went out when the last DWORD did not fit any more.
    EXPECT_EQ(target.writeSizes, (std::vector<size_t>{4096, 4096, 4096}));
    // Sends out the remaining 4 bytes, which no full buffer had pushed out.
    ar.Close();
  }
  EXPECT_EQ(target.writeSizes, (std::vector<size_t>{4096, 4096, 4096, 4}));

  CountingFile source(target.Bytes());
  CArchive ar(source, CArchive::load, 4096, ToyRegistry());
  for (uint32_t i = 0; i < kWords; ++i) ASSERT_EQ(ar.ReadDWord(), i);
  // The fourth request is again for a whole buffer although just 4 bytes remain, since the archive
  // fills its buffer without first limiting the request to the file's length.
  EXPECT_EQ(source.readSizes, (std::vector<size_t>{4096, 4096, 4096, 4096}));
}

TEST(ArchiveScalarTest, RawReadDeliversFewerBytesOnlyAtTheEndAndNeverFails) {
  std::string content(10000, '\0');
  // The cast keeps the low byte of i * 7, so neighbouring bytes differ and a read that slips by
  // one position is noticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  LoadBytes(content, [&](CArchive& ar) {
    // Taking one byte first leaves data in the buffer, so the large read has to join those
    // buffered bytes with bytes still in the file, in order.
    std::string head(1, '\0');
    EXPECT_EQ(ar.Read(head.data(), 1), 1u);
    std::string middle(9000, '\0');  // bigger than the buffer
    EXPECT_EQ(ar.Read(middle.data(), middle.size()), middle.size());
    EXPECT_EQ(middle, content.substr(1, 9000));
    EXPECT_EQ(ar.GetPosition(), 9001u);
    EXPECT_EQ(ar.ReadByte(), static_cast<uint8_t>(content[9001]));
    std::string tail(5000, '\0');
    // 1 + 9000 + 1 bytes are gone, so 10000 - 9002 = 998 remain of the 5000 asked for.
    EXPECT_EQ(ar.Read(tail.data(), tail.size()), 998u);
    EXPECT_EQ(tail.substr(0, 998), content.substr(9002));
    // At the very end a raw read returns 0, and it may be repeated without moving the position.
    EXPECT_EQ(ar.Read(tail.data(), tail.size()), 0u);
    EXPECT_EQ(ar.GetPosition(), 10000u);
    return 0;
  });
}

TEST(ArchiveScalarTest, OnlyCloseWritesTheLastBufferedBytes) {
  jww::MemoryFile abandoned(kDrawingPath);
  {
    CArchive ar(abandoned, CArchive::store, 4096, ToyRegistry());
    ar.WriteWord(0x0102);
    // The position includes bytes that are still only in the buffer.
    EXPECT_EQ(ar.GetPosition(), 2u);
  }
  // The destructor drops the buffer instead of writing it, so leaving a scope early, for instance
  // on an exception, loses the tail. Buffers that filled up earlier are already in the file by
  // then, as the counting test shows.
  EXPECT_EQ(abandoned.Bytes(), "");

  jww::MemoryFile closed(kDrawingPath);
  CArchive ar(closed, CArchive::store, 4096, ToyRegistry());
  ar.WriteWord(0x0102);
  ar.Close();
  EXPECT_EQ(Hex(closed.Bytes()), "02 01");
}

TEST(ArchiveScalarTest, AnArchiveRefusesItemsAgainstItsDirection) {
  jww::MemoryFile input(kDrawingPath, Bytes({1, 2, 3, 4}));
  CArchive loading(input, CArchive::load, 4096, ToyRegistry());
  EXPECT_EQ(loading.ReadByte(), 1);  // bytes are buffered: the write must still be refused
  try {
    loading.WriteWord(7);
    // ADD_FAILURE lets the test go on to the storing half, where FAIL would return at once.
    ADD_FAILURE() << "a loading archive wrote";
  } catch (const CArchiveException& failure) {
    // The cause names what the archive can do, not what was tried: writing to a loading archive
    // gives readOnly, reading from a storing one writeOnly.
    EXPECT_EQ(failure.m_cause, CArchiveException::readOnly);
  }

  jww::MemoryFile output(kDrawingPath);
  CArchive storing(output, CArchive::store, 4096, ToyRegistry());
  try {
    storing.ReadWord();
    ADD_FAILURE() << "a storing archive read";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::writeOnly);
  }
}

}  // namespace
}  // namespace tav1::test
