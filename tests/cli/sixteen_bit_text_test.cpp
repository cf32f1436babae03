// jwwmemo and text stored as 16-bit characters: `show` prints it in UTF-8, `check` finds a
// drawing with text Shift_JIS cannot hold exactly reproduced byte for byte, and `set` leaves a
// drawing whose memo Shift_JIS cannot hold exactly untouched (exit 1, an error naming it),
// while the other files of the run are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// Memo fields stored as 16-bit characters: the marker FF FE FF, the length in units, the
// UTF-16LE units.
// 한글 CR LF ✓€: Hangul, a check mark and a euro sign, none of which Shift_JIS holds.
const std::string kHangulMemoField = Bytes({0xFF, 0xFE, 0xFF, 0x06, 0x5C, 0xD5, 0x00, 0xAE, 0x0D,
                                            0x00, 0x0A, 0x00, 0x13, 0x27, 0xAC, 0x20});
// 😀 CR LF a: an emoji as a surrogate pair.
const std::string kEmojiMemoField =
    Bytes({0xFF, 0xFE, 0xFF, 0x05, 0x3D, 0xD8, 0x00, 0xDE, 0x0D, 0x00, 0x0A, 0x00, 'a', 0x00});
// 図 CR LF x, which Shift_JIS holds exactly.
const std::string kKanjiMemoField =
    Bytes({0xFF, 0xFE, 0xFF, 0x04, 0xF3, 0x56, 0x0D, 0x00, 0x0A, 0x00, 'x', 0x00});

const HandDrawing kDrawing{.version = 600, .lines = 2, .blocks = 1};

TEST(SixteenBitText, ShowPrintsItInUtf8) {
  TempDir folder;
  const std::string hangul = folder.PathOf("hangul.jww");
  const std::string emoji = folder.PathOf("emoji.jww");
  TempDir::WriteBytes(hangul, DrawingBytesWithMemoField(kDrawing, kHangulMemoField));
  TempDir::WriteBytes(emoji, DrawingBytesWithMemoField(kDrawing, kEmojiMemoField));

  const RunResult text = RunJwwmemo({"show", hangul, emoji});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, hangul + "\t\xED\x95\x9C\xEA\xB8\x80\t\xE2\x9C\x93\xE2\x82\xAC\n" + emoji +
                          "\t\xF0\x9F\x98\x80\ta\n2 drawings: 2 readable, 0 failed\n");

  const RunResult json = RunJwwmemo({"show", "--json", hangul});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report[0]["memo"], "\xED\x95\x9C\xEA\xB8\x80\r\n\xE2\x9C\x93\xE2\x82\xAC");
  EXPECT_EQ(report[0]["line1"], "\xED\x95\x9C\xEA\xB8\x80");
}

TEST(SixteenBitText, SetLeavesAMemoThatShiftJisCannotHoldUntouched) {
  TempDir folder;
  const std::string hangul = folder.PathOf("hangul.jww");
  const std::string kanji = folder.PathOf("kanji.jww");
  const std::string plain = folder.PathOf("plain.jww");
  const std::string hangulBytes = DrawingBytesWithMemoField(kDrawing, kHangulMemoField);
  TempDir::WriteBytes(hangul, hangulBytes);
  TempDir::WriteBytes(kanji, DrawingBytesWithMemoField(kDrawing, kKanjiMemoField));
  TempDir::WriteBytes(plain, DrawingBytes({.version = 600, .memo = "p1\r\np2", .lines = 1}));

  const RunResult run = RunJwwmemo({"set", "--line1", "new", hangul, kanji, plain});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, hangul +
                         ": the memo holds text that Shift_JIS cannot hold exactly (it is stored "
                         "as 16-bit characters), so its lines cannot be edited; the file is left "
                         "as it is\n");
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(hangul), hangulBytes));
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf("Bak/hangul.jww")));
  // The memo that Shift_JIS holds exactly is edited and written as a byte string.
  EXPECT_TRUE(
      SameBytes(TempDir::ReadBytes(kanji), DrawingBytesWithMemoField(kDrawing, Str("new\r\nx"))));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(plain),
                        DrawingBytes({.version = 600, .memo = "new\r\np2", .lines = 1})));
  EXPECT_EQ(run.out, kanji + ": written, old bytes in " + folder.PathOf("Bak/kanji.jww") +
                         "\n  line 1: \"\xE5\x9B\xB3\" -> \"new\"\n" + plain +
                         ": written, old bytes in " + folder.PathOf("Bak/plain.jww") +
                         "\n  line 1: \"p1\" -> \"new\"\n" +
                         "3 drawings: 2 written, 0 unchanged, 1 failed\n");
}

}  // namespace
}  // namespace tav1::test
