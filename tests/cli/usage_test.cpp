// jwwmemo's usage errors: every malformed command line exits 2 and touches no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

TEST(Usage, MalformedCommandLinesExitTwoAndTouchNoFile) {
  TempDir folder;
  const std::string file = folder.PathOf("a.jww");
  // The %% gives --start something to number: a run that wrongly accepted "--start 1.5" could turn
  // a%% into a1 and so change the bytes compared below.
  const std::string before = DrawingBytes({.memo = "a%%\r\nb"});
  TempDir::WriteBytes(file, before);

  // Entries that fail for another reason than a missing path still name the real drawing, so a
  // command line accepted by mistake has a file to act on.
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"show"},
      {"show", "--json"},
      {"check"},
      {"set", "--line1", "x"},
      {"set", file},  // nothing to set
      {"set", "--json", file},
      {"show", "--csv", "--json", file},
      {"show", "--encoding", "sjis", file},  // without --csv
      {"show", "--csv", "--encoding", "latin1", file},
      {"apply"},
      {"restore"},
      {"rename", file},
      {"show", "--verbose", file},
      {"set", "--line1"},
      {"set", "--start", "abc", file},
      {"set", "--start", "", file},
      {"set", "--start", "4294967296", file},  // past 32 bits
      {"set", "--start", "1.5", file},
      {"check", "--line1", "x", file},
  };
  // All entries share one drawing, compared after each run, so the trace names the first command
  // line that changed it; later entries would then fail too.
  for (const std::vector<std::string>& arguments : commandLines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += " " + argument;
    SCOPED_TRACE("jwwmemo" + shown);

    const RunResult run = RunJwwmemo(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err, "");
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(file), before));
  }
  // A set without --no-backup puts the old bytes in Bak beside the drawing, so a leftover folder
  // would betray a write that had begun.
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf("Bak")));
}

TEST(Usage, HelpExitsZero) {
  for (const char* command : {"show", "check", "set"}) {
    const RunResult run = RunJwwmemo({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    // Help that was asked for belongs on stdout, unlike the usage errors above, which must leave
    // text on stderr.
    EXPECT_NE(run.out.find("FILE"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace tav1::test
