// CObList: its encoding as a count and one object reference per element, appending on load,
// the refusal of an element read twice, and destruction from head to tail.
#include "format/object_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/format/archive_toy_classes.h"

namespace tav1::test {
namespace {

using jww::CArchive;
using jww::CArchiveException;
using jww::CObList;

// Checks CObList against byte strings written by hand, which storing must produce and loading must
// turn back into elements. Classes and objects are numbered in one sequence, so 01 80 repeats the
// first class while 02 00 names the first object. LineValue compares the exact class before its
// cast and, on a mismatch, records a failure and returns 0xFFFFFFFF.
uint32_t LineValue(const jww::CObject* object) {
  EXPECT_NE(object, nullptr);
  if (object == nullptr || object->GetRuntimeClass() != &CDataSen::classCDataSen) {
    ADD_FAILURE() << "not a line";
    return 0xFFFFFFFF;
  }
  return static_cast<const CDataSen*>(object)->m_dwValue;
}

TEST(ObjectListTest, AListOfMoreThan65535ElementsHasALongCount) {
  constexpr uint32_t kLines = 70000;
  CObList list;
  for (uint32_t i = 0; i < kLines; ++i) list.AddTail(std::make_unique<CDataSen>(i));
  // 70000 is 0x11170, too large for a WORD, so the count is FF FF and then a DWORD, low byte
  // first.
  std::string expected =
      Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}) + NewClassTag("CDataSen") + DWord(0);
  // The class keeps number 1, so every further line is introduced by the short 01 80.
  for (uint32_t i = 1; i < kLines; ++i) expected += Bytes({0x01, 0x80}) + DWord(i);

  const std::string written = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  EXPECT_EQ(Hex(written, 32), Hex(expected, 32));
  EXPECT_EQ(written, expected);

  LoadBytes(expected, [&](CArchive& ar) {
    CObList loaded;
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), kLines);
    // The stride ends at 69993, so the last element gets its own check.
    for (uint32_t i = 0; i < kLines; i += 9999) EXPECT_EQ(LineValue(loaded.GetAt(i)), i);
    EXPECT_EQ(LineValue(loaded.GetAt(kLines - 1)), kLines - 1);
  });
}

TEST(ObjectListTest, LoadingAppendsToWhatTheListHolds) {
  CObList list;
  list.AddTail(std::make_unique<CDataSen>(1));
  const std::string bytes =
      Bytes({0x02, 0x00}) + NewClassTag("CDataSen") + DWord(2) + Bytes({0x01, 0x80}) + DWord(3);
  // Serialize does not empty the list first: one element held and a count of 2 give three.
  LoadBytes(bytes, [&](CArchive& ar) { list.Serialize(ar); });
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(LineValue(list.GetAt(0)), 1u);
  EXPECT_EQ(LineValue(list.GetAt(1)), 2u);
  EXPECT_EQ(LineValue(list.GetAt(2)), 3u);
}

// A back-reference would give one object two owners; the elements before it stay.
TEST(ObjectListTest, AnElementReferringBackToAnEarlierObjectIsRefused) {
  // The class takes number 1 and the line number 2, so 02 00 names that line again. The load stops
  // there, before the null that follows.
  const std::string bytes =
      Bytes({0x03, 0x00}) + NewClassTag("CDataSen") + DWord(2) + Bytes({0x02, 0x00, 0x00, 0x00});
  CObList list;
  const auto failure = LoadFailure(bytes, [&](CArchive& ar) { list.Serialize(ar); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->m_cause, CArchiveException::badIndex);
  EXPECT_EQ(failure->m_strFileName, kDrawingPath);
  // The offset is where the reference starts: 2 bytes of count, 14 of class tag and 4 of value.
  EXPECT_EQ(failure->m_offset, 20u);
  EXPECT_STREQ(failure->what(), "object referenced twice at byte 20");
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(LineValue(list.GetAt(0)), 2u);
}

TEST(ObjectListTest, AfterAFailureTheCompleteElementsStayAndThePartOneIsDropped) {
  const std::string bytes = Bytes({0x03, 0x00}) + NewClassTag("CDataSen") + DWord(7) +
                            Bytes({0x01, 0x80}) + DWord(8) + Bytes({0x01, 0x80, 0x09, 0x00});
  CObList list;
  const auto failure = LoadFailure(bytes, [&](CArchive& ar) { list.Serialize(ar); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->m_cause, CArchiveException::endOfFile);
  // Start of the unfinished DWORD, 2 + 14 + 4 + 6 + 2 = 28, and not the end of the data at 30.
  EXPECT_EQ(failure->m_offset, 28u);
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(LineValue(list.GetAt(0)), 7u);
  EXPECT_EQ(LineValue(list.GetAt(1)), 8u);
}

// Logs its id when destroyed.
class Tracked : public jww::CObject {
 public:
  Tracked(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
  ~Tracked() override { m_log.push_back(m_id); }

 private:
  int m_id;
  // The log must outlive the object, so the test declares it before the list.
  std::vector<int>& m_log;
};

TEST(ObjectListTest, DeleteAllDestroysFromHeadToTail) {
  std::vector<int> destroyed;
  CObList list;
  list.AddTail(std::make_unique<Tracked>(1, destroyed));
  // A null element is allowed and adds nothing to the log.
  list.AddTail(nullptr);
  list.AddTail(std::make_unique<Tracked>(2, destroyed));
  list.AddTail(std::make_unique<Tracked>(3, destroyed));
  list.DeleteAll();
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace tav1::test
