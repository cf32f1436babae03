// Drawings whose memo is stored as 16-bit characters: one that Shift_JIS holds exactly is
// edited like any other, one that Shift_JIS cannot hold exactly is refused at adding with a
// message saying why, and is not written by "実　行" when its memo became so since adding.
// Drawings that memory cannot hold while they are read are left out on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memo/execute.h"
#include "memo/memo_messages.h"
#include "tests/memo/memo_files_fixture.h"
#include "tests/support/hand_bytes.h"

namespace tav1::test {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;
constexpr Mark kChanged = Mark::changed;
constexpr Mark kDone = Mark::done;
constexpr Mark kFailed = Mark::failed;

// The bytes of a drawing file whose memo `oldMemo` is replaced by a memo stored as 16-bit
// characters: the marker FF FE FF, the length in units and the UTF-16LE units, by hand.
std::string WithMarkedMemo(const std::string& fileBytes, const std::string& oldMemo,
                           const std::string& lengthAndUnits) {
  const std::string oldRecord = Str(oldMemo);
  EXPECT_EQ(fileBytes.substr(kMemoOffset, oldRecord.size()), oldRecord);
  return fileBytes.substr(0, kMemoOffset) + test::Bytes({0xFF, 0xFE, 0xFF}) + lengthAndUnits +
         fileBytes.substr(kMemoOffset + oldRecord.size());
}

// 한글 CR LF 2: Hangul, which code page 932 lacks.
const std::string kHangulMemo =
    test::Bytes({0x05, 0x5C, 0xD5, 0x00, 0xAE, 0x0D, 0x00, 0x0A, 0x00, '2', 0x00});
// 図 CR LF x: stored as 16-bit characters, but Shift_JIS holds it exactly.
const std::string kKanjiMemo = test::Bytes({0x04, 0xF3, 0x56, 0x0D, 0x00, 0x0A, 0x00, 'x', 0x00});

std::string MemoNotSjis(const std::string& name) {
  return name + std::string(kMsgSuffixMemoNotSjis);
}

TEST_F(MemoFilesTest, AMemoThatShiftJisCannotHoldIsRefusedAtAddingWithItsReason) {
  MakeDrawing("a.jww", "a");
  MakeDrawing("hangul.jww", "old");
  MakeDrawing("kanji.jww", "old");
  MakeDrawing("zero.jww", "old");
  TempDir::WriteBytes(dir.PathOf("hangul.jww"),
                      WithMarkedMemo(Bytes("hangul.jww"), "old", kHangulMemo));
  TempDir::WriteBytes(dir.PathOf("kanji.jww"),
                      WithMarkedMemo(Bytes("kanji.jww"), "old", kKanjiMemo));
  // A zero character inside the memo: a byte string would end there.
  TempDir::WriteBytes(dir.PathOf("zero.jww"),
                      WithMarkedMemo(Bytes("zero.jww"), "old",
                                     test::Bytes({0x03, 'a', 0x00, 0x00, 0x00, 'b', 0x00})));
  const std::string hangulBytes = Bytes("hangul.jww");
  const std::string zeroBytes = Bytes("zero.jww");

  Choose({"a.jww", "hangul.jww", "kanji.jww", "zero.jww"});

  EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "kanji.jww"}));
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{MemoNotSjis("hangul.jww"), MemoNotSjis("zero.jww")}));
  EXPECT_EQ(window.messages[0], "hangul.jwwのメモはShift_JISで表せない文字を含むため対象外です");
  const MemoEntry& kanji = doc.entries[1];
  EXPECT_EQ(kanji.line1, SjisText("\x90\x7D"));  // 図
  EXPECT_EQ(kanji.line2, SjisText("x"));
  EXPECT_EQ(kanji.mark1, kUnchanged);
  EXPECT_EQ(Bytes("hangul.jww"), hangulBytes);
  EXPECT_EQ(Bytes("zero.jww"), zeroBytes);
}

TEST_F(MemoFilesTest, AMemoThatBecameUnholdableSinceAddingIsNotWritten) {
  MakeDrawing("a.jww", "a1\r\na2");
  MakeDrawing("b.jww", "b1\r\nb2");
  const std::string oldA = Bytes("a.jww");
  Choose({"a.jww", "b.jww"});
  ASSERT_EQ(doc.entries.size(), 2u);
  ASSERT_TRUE(commands.SetLineFromUser(0, 1, SjisText("A")));
  ASSERT_TRUE(commands.SetLineFromUser(1, 1, SjisText("B")));
  // Another program stores Hangul in b's memo before "実　行".
  const std::string hangulB = WithMarkedMemo(Bytes("b.jww"), "b1\r\nb2", kHangulMemo);
  TempDir::WriteBytes(dir.PathOf("b.jww"), hangulB);

  commands.OnExecute();

  EXPECT_EQ(Bytes("a.jww"), WithMemo(oldA, "a1\r\na2", "A\r\na2"));
  EXPECT_EQ(Bytes("b.jww"), hangulB);  // its Hangul is not replaced by lines from before
  EXPECT_EQ(doc.entries[0].mark1, kDone);
  EXPECT_EQ(doc.entries[1].mark1, kFailed);
  // The row's result says why, for the command line to print.
  doc.entries[1].mark1 = kChanged;
  EXPECT_EQ(ExecuteOneRow(doc, 1, std::nullopt).reason, kMemoNotEditableReason);
  EXPECT_EQ(Bytes("b.jww"), hangulB);
}

TEST_F(MemoFilesTest, MemoryRunningOutWhileAddingLeavesOutThatFileAlone) {
  const std::vector<std::string> names = {"a.jww", "b.jww", "c.jww"};
  for (const std::string& name : names) MakeDrawing(name, name);
  files.keepLog = true;
  Choose(names);
  ASSERT_EQ(FileNames(), names);
  const size_t reads = CountCalls(files, Is("read"));

  for (size_t call = 1; call <= reads; ++call) {
    SCOPED_TRACE("read call " + std::to_string(call));
    commands.OnClearAll();
    size_t injected = 0;
    files.fault = Noting(OutOfMemoryAt(Is("read"), call), injected);
    window.messages.clear();

    Choose(names);

    ASSERT_EQ(injected, 1u);
    ASSERT_EQ(window.messages.size(), 1u);
    ASSERT_EQ(doc.entries.size(), names.size() - 1);
    const std::vector<std::string> added = FileNames();
    for (const std::string& name : names) {
      const bool isAdded = std::count(added.begin(), added.end(), name) == 1;
      EXPECT_EQ(isAdded, window.messages[0] != name + std::string(kMsgSuffixNotReadable)) << name;
    }
  }
  // The out-of-memory failure is the load's, and says so.
  files.fault = OutOfMemoryAt(Is("read"), 1);
  MemoEntry row;
  row.path = DrawingPath(dir.PathOf("a.jww"));
  doc.pending = {row};
  const MemoLoad load = doc.LoadMemo(0);
  EXPECT_EQ(load.result, MemoLoadResult::unreadable);
  EXPECT_NE(load.reason.find("memory"), std::string::npos) << load.reason;
}

}  // namespace
}  // namespace tav1::test
