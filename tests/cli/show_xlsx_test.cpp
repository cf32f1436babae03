// jwwmemo show --xlsx: the table of show --csv written as an Excel workbook, read back here.
#include <gtest/gtest.h>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"
#include "workbook/sheet_reader.h"

namespace tav1::test {
namespace {

using Grid = std::vector<std::vector<std::string>>;

Grid SheetOf(const std::string& path) {
  const workbook::SheetReadResult read = workbook::ReadFirstSheet(TempDir::ReadBytes(path));
  EXPECT_FALSE(read.error) << *read.error;
  return read.sheet.rows;
}

TEST(ShowXlsx, WritesPathsAsGivenAndBothLinesOfEachReadableDrawing) {
  TempDir folder;
  // 001 CR LF 1-2, and 図面A CR LF =A1+1 CR LF 三 (a third line that the table leaves out).
  TempDir::WriteBytes(folder.PathOf("a.jww"), DrawingBytes({.memo = "001\r\n1-2"}));
  TempDir::WriteBytes(folder.PathOf("b.jww"), DrawingBytes({.version = 351,
                                                            .memo = "\x90\x7D\x96\xCA"
                                                                    "A\r\n=A1+1\r\n\x8E\x4F",
                                                            .lines = 3}));
  TempDir::WriteBytes(folder.PathOf("cut.jww"), "JwwData.");

  const RunResult run = RunJwwmemo(
      {"show", "--xlsx", "表.xlsx", "a.jww", folder.PathOf("b.jww"), "cut.jww"}, folder.Folder());

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "3 drawings: 2 readable, 1 failed\n");
  EXPECT_EQ(run.err.rfind("cut.jww: ", 0), 0u) << run.err;
  EXPECT_EQ(SheetOf(folder.PathOf("表.xlsx")), (Grid{{"path", "line1", "line2"},
                                                     {"a.jww", "001", "1-2"},
                                                     {folder.PathOf("b.jww"), "図面A", "=A1+1"}}));
}

TEST(ShowXlsx, AWorkbookThatCannotBeWrittenFailsTheRunAndLeavesNothing) {
  TempDir folder;
  TempDir::WriteBytes(folder.PathOf("a.jww"), DrawingBytes({.memo = "x"}));
  const std::string missing = folder.PathOf("no folder/t.xlsx");

  const RunResult run = RunJwwmemo({"show", "--xlsx", missing, folder.PathOf("a.jww")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind(missing + ": ", 0), 0u) << run.err;
  EXPECT_EQ(TempDir::NamesIn(folder.Folder()), (std::set<std::string>{"a.jww"}));
}

TEST(ShowXlsx, GoesWithNeitherCsvNorJson) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"show", "--xlsx", "t.xlsx", "--csv", "a.jww"},
        std::vector<std::string>{"show", "--json", "--xlsx", "t.xlsx", "a.jww"},
        std::vector<std::string>{"show", "--xlsx", "t.xlsx", "--encoding", "sjis", "a.jww"}}) {
    TempDir folder;
    const RunResult run = RunJwwmemo(arguments, folder.Folder());
    EXPECT_EQ(run.exitCode, 2) << arguments[2];
    EXPECT_TRUE(TempDir::NamesIn(folder.Folder()).empty());
  }
}

#ifndef _WIN32
// A name that is not UTF-8 (Linux allows any bytes): no workbook cell can hold it, so that
// drawing fails and the others are written.
TEST(ShowXlsx, ANameThatIsNotUtf8IsThatDrawingsFailure) {
  TempDir folder;
  const std::string odd = folder.PathOf("\x90\x7D.jww");  // 図 in Shift_JIS
  TempDir::WriteBytes(odd, DrawingBytes({.memo = "x"}));
  TempDir::WriteBytes(folder.PathOf("b.jww"), DrawingBytes({.memo = "y"}));

  const RunResult run = RunJwwmemo({"show", "--xlsx", "t.xlsx", odd, "b.jww"}, folder.Folder());

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("its name is not UTF-8"), std::string::npos) << run.err;
  EXPECT_EQ(SheetOf(folder.PathOf("t.xlsx")),
            (Grid{{"path", "line1", "line2"}, {"b.jww", "y", ""}}));
}
#endif

}  // namespace
}  // namespace tav1::test
