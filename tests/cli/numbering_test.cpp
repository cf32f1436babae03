// Running numbers as a drawing register writes them: `set --start 001` gives every number
// that many digits, and `--per-folder` counts from the start again in each folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

// Drawings at `names` (relative to the folder) whose memo is "No.%%" CR LF "x".
class NumberingTest : public ::testing::Test {
 protected:
  void MakeDrawings(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      fs::create_directories(fs::path(dir.PathOf(name)).parent_path());
      TempDir::WriteBytes(dir.PathOf(name), DrawingBytes({.version = 600, .memo = kMemo}));
    }
  }

  // The drawing at `name` holds the memo `line1` CR LF "x", all its other bytes as made.
  ::testing::AssertionResult HoldsLine1(const std::string& name, const std::string& line1) const {
    return SameBytes(
        TempDir::ReadBytes(dir.PathOf(name)),
        WithMemo(DrawingBytes({.version = 600, .memo = kMemo}), kMemo, line1 + "\r\nx"));
  }

  static constexpr const char* kMemo = "No.%%\r\nx";
  TempDir dir;
};

TEST_F(NumberingTest, AStartWithZerosInFrontPadsEveryNumberToItsWidth) {
  std::vector<std::string> names;
  for (int k = 1; k <= 12; ++k) names.push_back("d" + std::to_string(k) + ".jww");
  MakeDrawings(names);

  // 098 ... 109 in the natural order of the names (d1, d2, ... d10, d11, d12).
  const RunResult run = RunJwwmemo({"set", "--start", "098", "--line2", "x", dir.Folder()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> numbers = {"098", "099", "100", "101", "102", "103",
                                            "104", "105", "106", "107", "108", "109"};
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_TRUE(HoldsLine1(names[k], "No." + numbers[k])) << names[k];
  }

  // Past the width the numbers simply grow: 0999, 1000.
  MakeDrawings({"e1.jww", "e2.jww"});
  const RunResult wider =
      RunJwwmemo({"set", "--start", "0999", dir.PathOf("e1.jww"), dir.PathOf("e2.jww")});
  EXPECT_EQ(wider.exitCode, 0) << wider.err;
  EXPECT_TRUE(HoldsLine1("e1.jww", "No.0999"));
  EXPECT_TRUE(HoldsLine1("e2.jww", "No.1000"));
}

TEST_F(NumberingTest, PerFolderCountsFromTheStartAgainInEachFolder) {
  MakeDrawings({"a1.jww", "a2.jww", "sub/b1.jww", "sub/b2.jww", "sub/b3.jww", "sub/deeper/c1.jww",
                "other/d1.jww"});
  const RunResult run = RunJwwmemo({"set", "-r", "--per-folder", "--start", "01", dir.Folder()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HoldsLine1("a1.jww", "No.01"));
  EXPECT_TRUE(HoldsLine1("a2.jww", "No.02"));
  EXPECT_TRUE(HoldsLine1("other/d1.jww", "No.01"));
  EXPECT_TRUE(HoldsLine1("sub/b1.jww", "No.01"));
  EXPECT_TRUE(HoldsLine1("sub/b3.jww", "No.03"));
  EXPECT_TRUE(HoldsLine1("sub/deeper/c1.jww", "No.01"));

  // Without --start there is nothing to count: a usage error, nothing touched.
  MakeDrawings({"a1.jww"});
  const std::string before = TempDir::ReadBytes(dir.PathOf("a1.jww"));
  const RunResult alone = RunJwwmemo({"set", "--per-folder", "--line2", "y", dir.PathOf("a1.jww")});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.err.find("--per-folder"), std::string::npos) << alone.err;
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("a1.jww")), before);
}

}  // namespace
}  // namespace tav1::test
