// A line whose text is the drawing's own is no change, whatever code its characters are
// stored under: an unedited table (CSV in either encoding, JSON) and `set` with the same text
// leave such drawings as they are, and a change of the other line keeps this line's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

// Line 1: 髙 (NEC-selected EE E0), 﨑 (ED 95), ＇ (EE FB), ＂ (EE FC), 纊 (ED 40), ⅰ (EE EF).
// Line 2: ∵ (IBM extension FA 5B), Ⅰ (FA 4A), ≒ (NEC row 13, 87 90), ¬ (EE F9).
// The encoder writes FB FC, FA B1, FA 56, FA 57, FA 5C, FA 40, 81 E6, 87 54, 81 E0, 81 CA.
const std::string kLine1Stored = "\xEE\xE0\xED\x95\xEE\xFB\xEE\xFC\xED\x40\xEE\xEF";
const std::string kLine2Stored = "\xFA\x5B\xFA\x4A\x87\x90\xEE\xF9";
const std::string kLine1Text = "髙﨑＇＂纊ⅰ";
const std::string kLine2Text = "∵Ⅰ≒￢";

class SameTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memo = kLine1Stored + "\r\n" + kLine2Stored + "\r\nthird";
    path = dir.PathOf("nec.jww");
    drawing = DrawingBytes({.version = 600, .memo = memo, .lines = 2});
    TempDir::WriteBytes(path, drawing);
  }

  void ExpectUntouched(const RunResult& run) const {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TempDir::ReadBytes(path), drawing);
    EXPECT_FALSE(fs::exists(dir.PathOf("Bak")));
  }

  std::string Table(const std::string& text) const {
    const std::string table = dir.PathOf("table.csv");
    TempDir::WriteBytes(table, text);
    return table;
  }

  TempDir dir;
  std::string memo;
  std::string path;
  std::string drawing;
};

TEST_F(SameTextTest, UnchangedTablesChangeNoDrawing) {
  const RunResult csv = RunJwwmemo({"show", "--csv", path});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_NE(csv.out.find(kLine1Text + "," + kLine2Text), std::string::npos) << csv.out;
  const RunResult sjisCsv = RunJwwmemo({"show", "--csv", "--encoding", "sjis", path});
  const RunResult json = RunJwwmemo({"show", "--json", path});
  // The same table typed by hand, as a spreadsheet saves it in UTF-8 without a mark.
  const std::string typed =
      "path,line1,line2\n" + path + "," + kLine1Text + "," + kLine2Text + "\n";

  for (const auto& [name, table] : {std::pair{"csv", csv.out}, std::pair{"sjis", sjisCsv.out},
                                    std::pair{"json", json.out}, std::pair{"typed", typed}}) {
    SCOPED_TRACE(name);
    const RunResult apply = RunJwwmemo({"apply", Table(table)});
    ExpectUntouched(apply);
    EXPECT_EQ(apply.out, path + ": unchanged\n1 drawing: 0 written, 1 unchanged, 0 failed\n");
  }
}

TEST_F(SameTextTest, SetWithTheSameTextIsNoChangeAndAnotherLineKeepsTheBytesOfThisOne) {
  const RunResult same =
      RunJwwmemo({"set", "--json", "--line1", kLine1Text, "--line2", kLine2Text, path});
  ExpectUntouched(same);
  const nlohmann::json report = nlohmann::json::parse(same.out);
  EXPECT_EQ(report[0]["changed"], false);
  EXPECT_EQ(report[0]["line1"], kLine1Text);

  // Line 1 given again with its text, line 2 changed: only line 2's bytes change.
  const RunResult other = RunJwwmemo({"set", "--line1", kLine1Text, "--line2", "new", path});
  EXPECT_EQ(other.exitCode, 0) << other.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path),
                        WithMemo(drawing, memo, kLine1Stored + "\r\nnew\r\nthird")));
  EXPECT_EQ(other.out, path + ": written, old bytes in " + dir.PathOf("Bak/nec.jww") +
                           "\n  line 2: \"" + kLine2Text + "\" -> \"new\"\n" +
                           "1 drawing: 1 written, 0 unchanged, 0 failed\n");
}

}  // namespace
}  // namespace tav1::test
