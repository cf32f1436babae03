// apply as an office uses it: a table that went through a spreadsheet (values it reformatted
// are refused row by row, accepted with --accept-reformatted), CSV as spreadsheets write it,
// relative paths taken from the table's folder, and the bytes of a name that is not UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAV1_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV1_ADDRESS_SANITIZER 1
#endif
#endif

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

// A path as show writes a folder's drawings: joined with this system's separator.
std::string Native(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

struct Damage {
  const char* name;
  std::string line1;     // the drawing's line 1
  std::string cameBack;  // what the spreadsheet saved
  const char* reason;    // empty: an edit, written
};

TEST(ApplyTable, ValuesASpreadsheetReformattedAreRefusedRowByRowAndAcceptedOnRequest) {
  // Each drawing's line 1 and what LibreOffice Calc, with its default column types, saved.
  const std::vector<Damage> cases = {
      {"zeros", "001", "1", "leading zeros dropped"},
      {"more_zeros", "00012", "12", "leading zeros dropped"},
      {"decimal", "1.50", "1.5", "trailing zeros of a decimal dropped"},
      {"part_number", "1-2", "Jan 02", "turned into a date"},
      {"date", "2026/4/1", "Apr 01", "turned into a date"},
      {"formula", "=A1+1", "#VALUE!", "a spreadsheet's error value"},
      {"exponent", "1E3", "1.00E+03", "a number turned into exponent form"},
      {"edited", "A-1", "A-2", ""},
      {"edited_number", "001", "002", ""},
  };
  TempDir dir;
  std::vector<std::string> paths;
  std::vector<std::string> bytes;
  std::string table = "path,line1,line2\r\n";
  for (const Damage& c : cases) {
    paths.push_back(dir.PathOf(std::string(c.name) + ".jww"));
    bytes.push_back(DrawingBytes({.version = 600, .memo = c.line1 + "\r\nB"}));
    TempDir::WriteBytes(paths.back(), bytes.back());
    table += paths.back() + "," + c.cameBack + ",B\r\n";
  }
  const std::string tablePath = dir.PathOf("table.csv");
  TempDir::WriteBytes(tablePath, table);

  const RunResult run = RunJwwmemo({"apply", tablePath});
  EXPECT_EQ(run.exitCode, 1);
  for (size_t k = 0; k < cases.size(); ++k) {
    const Damage& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string told = paths[k] + ": row " + std::to_string(k + 2) + ": line1 \"" +
                             c.line1 + "\" came back as \"" + c.cameBack + "\" (" + c.reason +
                             "); not written\n";
    if (*c.reason != '\0') {
      EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
      EXPECT_EQ(TempDir::ReadBytes(paths[k]), bytes[k]);
      EXPECT_FALSE(fs::exists(dir.PathOf("Bak/" + std::string(c.name) + ".jww")));
    } else {
      EXPECT_EQ(run.err.find(paths[k]), std::string::npos) << run.err;
      EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[k]),
                            WithMemo(bytes[k], c.line1 + "\r\nB", c.cameBack + "\r\nB")));
    }
  }
  EXPECT_NE(run.err.find("7 rows were not written"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--accept-reformatted"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("9 drawings: 2 written, 0 unchanged, 7 failed\n"), std::string::npos)
      << run.out;

  // Accepted, every row is written as the table has it.
  const RunResult accepted = RunJwwmemo({"apply", "--accept-reformatted", "--json", tablePath});
  EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
  const nlohmann::json report = nlohmann::json::parse(accepted.out);
  ASSERT_EQ(report.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(report[k]["line1"], cases[k].cameBack);
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[k]),
                          WithMemo(bytes[k], cases[k].line1 + "\r\nB", cases[k].cameBack + "\r\nB")));
  }
}

TEST(ApplyTable, CsvAsSpreadsheetsWriteItAndPathsFromTheTablesFolder) {
  TempDir dir;
  fs::create_directories(platform::NativePath(dir.PathOf("図面")));
  fs::create_directories(platform::NativePath(dir.PathOf("tables")));
  fs::create_directories(platform::NativePath(dir.PathOf("elsewhere")));
  const std::string drawing = DrawingBytes({.version = 600, .memo = "A\r\nB"});
  TempDir::WriteBytes(dir.PathOf("図面/a.jww"), drawing);
  TempDir::WriteBytes(dir.PathOf("図面/b.jww"), drawing);

  // show --csv writes the paths as given: relative to where it ran.
  const RunResult show = RunJwwmemo({"show", "--csv", "図面"}, dir.Folder());
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("\r\n" + Native("図面/a.jww") + ",A,B\r\n"), std::string::npos)
      << show.out;

  struct Case {
    const char* name;
    std::string where;  // the table's file, in the temporary folder
    std::string text;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"beside_the_drawings_with_extra_columns_and_blank_rows", "table.csv",
       "path,line1,line2,備考,memo\r\n図面/a.jww,X,B,note,\r\n,,,,\r\n\r\n図面/b.jww,Y,B,,\r\n,,,,\r\n",
       "columns not read: 備考, memo"},
      {"in_a_subfolder_tab_separated", "tables/table.txt",
       "path\tline1\r\n../図面/a.jww\tX\r\n../図面/b.jww\tY\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::WriteBytes(dir.PathOf("図面/a.jww"), drawing);
    TempDir::WriteBytes(dir.PathOf("図面/b.jww"), drawing);
    TempDir::WriteBytes(dir.PathOf(c.where), c.text);
    // Run from another folder: the paths are the table's, not the current folder's.
    const RunResult run = RunJwwmemo({"apply", "--no-backup", dir.PathOf(c.where)},
                                     dir.PathOf("elsewhere"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning") != std::string::npos, !c.warning.empty()) << run.err;
    if (!c.warning.empty()) {
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    }
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("図面/a.jww")),
                          WithMemo(drawing, "A\r\nB", "X\r\nB")));
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("図面/b.jww")),
                          WithMemo(drawing, "A\r\nB", "Y\r\nB")));
  }

  // The table names a drawing that is not beside it: the run says which path it took.
  TempDir::WriteBytes(dir.PathOf("tables/table.csv"), "path,line1\r\n図面/a.jww,Z\r\n");
  const RunResult missing = RunJwwmemo({"apply", dir.PathOf("tables/table.csv")}, dir.Folder());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find(dir.PathOf("tables/図面/a.jww")), std::string::npos) << missing.err;
}

#ifndef _WIN32  // Windows names are UTF-16: a name that is not UTF-8 cannot arrive
TEST(ApplyTable, PathHexFromShowJsonNamesTheDrawingWhoseNameIsNotUtf8) {
  TempDir dir;
  // 図.jww with its name in Shift_JIS (90 7D), and the sibling whose UTF-8 name is what the
  // replaced bytes read as.
  const std::string sjisName = dir.PathOf("\x90\x7D.jww");
  const std::string sibling = dir.PathOf("\xEF\xBF\xBD}.jww");
  const std::string drawing = DrawingBytes({.version = 600, .memo = "A\r\nB"});
  TempDir::WriteBytes(sjisName, drawing);
  TempDir::WriteBytes(sibling, drawing);

  const RunResult show = RunJwwmemo({"show", "--json", sjisName});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  nlohmann::json table = nlohmann::json::parse(show.out);
  ASSERT_TRUE(table[0].contains("pathHex"));
  EXPECT_EQ(table[0]["path"], sibling);  // the bytes replaced, as JSON must
  table[0]["line1"] = "new";
  TempDir::WriteBytes(dir.PathOf("table.json"), table.dump());

  const RunResult run = RunJwwmemo({"apply", dir.PathOf("table.json")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(sjisName), WithMemo(drawing, "A\r\nB", "new\r\nB")));
  EXPECT_EQ(TempDir::ReadBytes(sibling), drawing);
}
#endif

// The limit cannot be set under AddressSanitizer, which reserves far more address space for its
// own bookkeeping; Windows has no such limit.
#if !defined(TAV1_ADDRESS_SANITIZER) && !defined(_WIN32)
TEST(ApplyTable, AMillionRowsAreReadAndCheckedInAFewTimesTheTablesSize) {
  TempDir dir;
  // 19 MB: a million rows, the last one faulty, so that every row is read and checked.
  std::string table = "path,line1,line2\r\n";
  table.reserve(20u << 20);
  for (int i = 0; i < 1000000; ++i) {
    table += "d/" + std::to_string(i) + ".jww,A" + std::to_string(i % 10) + ",B\r\n";
  }
  table += ",x,y\r\n";
  TempDir::WriteBytes(dir.PathOf("big.csv"), table);
  const RunLimits limits{.timeoutSeconds = 120,
                         .addressSpaceBytes = uint64_t{128} << 20,
                         .killAfterMilliseconds = std::nullopt};
  const RunResult run = RunJwwmemoWithLimits({"apply", dir.PathOf("big.csv")}, limits);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("row 1000002: the path is empty; no file was touched"), std::string::npos)
      << run.err;
}
#endif

}  // namespace
}  // namespace tav1::test
