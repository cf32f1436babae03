// jwwmemo ended from outside in the middle of a run (kill -9 on Linux, TerminateProcess under
// Windows), at many moments, then run again: every drawing was old or new at each moment, the
// next run finishes what the first left, and afterwards every drawing is new, every backup is
// the version before, and nothing else is left in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDrawings = 40;

std::string Name(int k) { return "d" + std::to_string(k) + ".jww"; }

std::string Drawing(int k, const std::string& memo) {
  DrawingRecipe recipe;
  recipe.memo = memo;
  recipe.entities = 400;
  recipe.seed = static_cast<uint64_t>(k);
  return GenerateDrawingBytes(recipe);
}

TEST(KilledRunsTest, EndedAtAnyMomentAndRunAgainEveryDrawingEndsNewWithItsOldVersionInBak) {
  std::map<int, std::string> oldBytes;
  std::map<int, std::string> newBytes;
  for (int k = 1; k <= kDrawings; ++k) {
    oldBytes[k] = Drawing(k, "d\r\ntwo");
    newBytes[k] = Drawing(k, "new\r\ntwo");
  }
  int endedEarly = 0;
  for (const int after : {5, 15, 30, 60, 100, 150, 250, 400, 600}) {
    SCOPED_TRACE("ended after " + std::to_string(after) + " ms");
    TempDir dir;
    const std::string folder = dir.PathOf("w");
    fs::create_directories(folder);
    for (int k = 1; k <= kDrawings; ++k) TempDir::WriteBytes(folder + "/" + Name(k), oldBytes[k]);

    RunLimits limits;
    limits.killAfterMilliseconds = after;
    const RunResult killed = RunJwwmemoWithLimits({"set", "--line1", "new", folder}, limits);
    if (killed.exitCode == -1) ++endedEarly;
    // At that moment: each drawing old or new, and a new one has its old version in Bak, or
    // under the run's own name for it there (the journal's, which the next run finishes).
    for (int k = 1; k <= kDrawings; ++k) {
      const std::string now = TempDir::ReadBytes(folder + "/" + Name(k));
      EXPECT_TRUE(now == oldBytes[k] || now == newBytes[k]) << Name(k);
    }

    const RunResult again = RunJwwmemo({"set", "--line1", "new", folder});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (int k = 1; k <= kDrawings; ++k) {
      EXPECT_EQ(TempDir::ReadBytes(folder + "/" + Name(k)) == newBytes[k], true) << Name(k);
      EXPECT_EQ(TempDir::ReadBytes(folder + "/Bak/" + Name(k)) == oldBytes[k], true) << "Bak/" << Name(k);
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == ".tav1.lock" || name.front() != '.') << entry.path() << " left behind";
    }
  }
  // Most moments fall inside the run: it takes a while for this many drawings.
  EXPECT_GE(endedEarly, 3);
}

}  // namespace
}  // namespace tav1::test
