// The journal's records byte for byte as the format says (a frame of length, CRC-32C, type and
// payload), and what a reader makes of a journal cut short or damaged anywhere.
#include <gtest/gtest.h>

#include <string>

#include "durable/coding.h"
#include "durable/journal_records.h"

namespace durable {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(CodingTest, Crc32cOfTheStandardCheckValues) {
  // The check values every CRC-32C implementation is measured against.
  EXPECT_EQ(coding::Crc32c("123456789"), 0xE3069283u);
  EXPECT_EQ(coding::Crc32c(std::string(32, '\0')), 0x8A9136AAu);
  EXPECT_EQ(coding::Crc32c("56789", coding::Crc32c("1234")), 0xE3069283u);
}

TEST(CodingTest, VarintsAndStringsReadBackAndRefuseWhatIsCut) {
  std::string bytes;
  coding::PutVarint(bytes, 300);
  EXPECT_EQ(bytes, Bytes({0xAC, 0x02}));
  coding::PutString(bytes, "ab");
  coding::PutFixed32(bytes, 0x01020304);
  EXPECT_EQ(bytes, Bytes({0xAC, 0x02, 0x02, 'a', 'b', 0x04, 0x03, 0x02, 0x01}));
  coding::Reader in(bytes);
  uint64_t number = 0;
  std::string text;
  uint32_t fixed = 0;
  ASSERT_TRUE(in.Varint(number) && in.String(text) && in.Fixed32(fixed));
  EXPECT_EQ(number, 300u);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(fixed, 0x01020304u);
  EXPECT_TRUE(in.AtEnd());
  // A string whose length runs past the end takes nothing.
  const std::string cutBytes = Bytes({0x05, 'a'});  // the reader only looks at it
  coding::Reader cut(cutBytes);
  EXPECT_FALSE(cut.String(text));
  EXPECT_FALSE(cut.AtEnd());
}

TEST(JournalRecordsTest, TheHeaderIsItsFrameAroundTheNameAndVersion) {
  const std::string body = Bytes({1, 12}) + "tav1-journal" + Bytes({1});
  std::string expected;
  coding::PutFixed32(expected, static_cast<uint32_t>(body.size()));
  coding::PutFixed32(expected, coding::Crc32c(body));
  expected += body;
  EXPECT_EQ(EncodeHeader(), expected);
}

TEST(JournalRecordsTest, AnIntentAndItsCommitAreWrittenAsTheFormatSays) {
  JournalEntry entry;
  entry.number = 7;
  entry.drawing = "../d.jww";
  entry.newVersion = "../.n";
  entry.backupTemp = ".k";
  entry.backup = "d.jww";
  const std::string intentBody = Bytes({2, 7, 8}) + "../d.jww" + Bytes({5}) + "../.n" +
                                 Bytes({2}) + ".k" + Bytes({5}) + "d.jww";
  std::string intent;
  coding::PutFixed32(intent, static_cast<uint32_t>(intentBody.size()));
  coding::PutFixed32(intent, coding::Crc32c(intentBody));
  EXPECT_EQ(EncodeIntent(entry), intent + intentBody);

  entry.mode = Mode::inPlace;
  entry.fileNumber = 0x0102;
  entry.newSize = 5;
  entry.newCrc = 0xAABBCCDD;
  const std::string commitBody = Bytes({3, 1, 7, 4, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0,
                                        0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA});
  std::string commit;
  coding::PutFixed32(commit, static_cast<uint32_t>(commitBody.size()));
  coding::PutFixed32(commit, coding::Crc32c(commitBody));
  EXPECT_EQ(EncodeCommit({&entry}), commit + commitBody);
}

TEST(JournalRecordsTest, AJournalReadsUpToItsFirstCutOrDamagedRecord) {
  JournalEntry first;
  first.number = 1;
  first.drawing = "../a.jww";
  first.newVersion = "../.a.new";
  first.backupTemp = ".a.old";
  first.backup = "a.jww";
  JournalEntry second = first;
  second.number = 2;
  second.drawing = "../b.jww";
  JournalEntry committed = first;
  committed.mode = Mode::kept;
  committed.fileNumber = 42;
  const std::string whole = EncodeHeader() + EncodeIntent(first) + EncodeIntent(second) +
                            EncodeCommit({&committed});

  const JournalContents all = DecodeJournal(whole);
  ASSERT_TRUE(all.header);
  ASSERT_EQ(all.entries.size(), 2u);
  EXPECT_TRUE(all.entries[0].committed);
  EXPECT_EQ(all.entries[0].mode, Mode::kept);
  EXPECT_EQ(all.entries[0].fileNumber, 42u);
  EXPECT_EQ(all.entries[1].drawing, "../b.jww");
  EXPECT_FALSE(all.entries[1].committed);

  // Cut anywhere: what was whole before the cut, and nothing after it.
  const size_t headerEnd = EncodeHeader().size();
  const size_t firstEnd = headerEnd + EncodeIntent(first).size();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const JournalContents part = DecodeJournal(std::string_view(whole).substr(0, cut));
    EXPECT_EQ(part.header, cut >= headerEnd);
    EXPECT_EQ(part.entries.size(), cut < firstEnd ? 0u : cut < firstEnd + EncodeIntent(second).size() ? 1u : 2u);
    for (const JournalEntry& entry : part.entries) EXPECT_FALSE(entry.committed);
  }
  // A damaged byte ends the journal at the record that holds it.
  std::string damaged = whole;
  damaged[firstEnd + 12] ^= 0x40;
  const JournalContents rest = DecodeJournal(damaged);
  EXPECT_EQ(rest.entries.size(), 1u);
  EXPECT_FALSE(rest.entries[0].committed);
  // Another program's file is no journal.
  EXPECT_FALSE(DecodeJournal("hello, this is a text file").header);
}

}  // namespace
}  // namespace durable
