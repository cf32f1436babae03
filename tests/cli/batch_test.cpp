// Batch work beyond one set: folders and lists of drawings, the memo table out to CSV and back
// in with apply, restore from Bak, and the conveniences around them (summary, --version,
// usage errors in JSON, escaped show output, mapped input-method characters, --keep-mtime).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

// A UTF-8 byte order mark. The default show --csv output starts with it, while tables and file
// lists are read with it in front and must not take it for part of the first field or name.
const std::string kBom = "\xEF\xBB\xBF";
// 図面B and 二行目 in Shift_JIS.
const std::string kZumenBSjis =
    "\x90\x7D\x96\xCA"
    "B";
const std::string kNigyomeSjis = "\x93\xF1\x8D\x73\x96\xDA";

// Three drawings a.jww, b.jww, c.jww whose memos are "A<k>" CR LF "B<k>".
class TableTest : public ::testing::Test {
 protected:
  // memos, paths and bytes are filled in step, so index k means the same drawing in all three: k =
  // 1 is b.jww with the memo "A1" CR LF "B1" and two lines. The differing line counts make the
  // files differ in more than their memos, so one drawing's bytes in another's place are noticed.
  void SetUp() override {
    for (int k = 0; k < 3; ++k) {
      const std::string name = std::string(1, static_cast<char>('a' + k)) + ".jww";
      memos.push_back("A" + std::to_string(k) + "\r\nB" + std::to_string(k));
      paths.push_back(dir.PathOf(name));
      bytes.push_back(DrawingBytes({.version = 600, .memo = memos.back(), .lines = k + 1}));
      TempDir::WriteBytes(paths.back(), bytes.back());
    }
  }

  // Compares each drawing with the bytes SetUp wrote, so it serves only tests that have not
  // overwritten one themselves.
  bool AllUntouched() const {
    for (size_t k = 0; k < paths.size(); ++k) {
      if (TempDir::ReadBytes(paths[k]) != bytes[k]) return false;
    }
    // A Bak folder counts as a touch even when the drawings are intact, because a run that writes
    // without backups still leaves its lock file there.
    return !fs::exists(dir.PathOf("Bak"));
  }

  // Every call writes the same table.csv, so a later table replaces the earlier one. JSON tables
  // get this name too, which means the program has to tell the format from the content.
  std::string Table(const std::string& text) const {
    const std::string path = dir.PathOf("table.csv");
    TempDir::WriteBytes(path, text);
    return path;
  }

  TempDir dir;
  std::vector<std::string> memos;
  std::vector<std::string> paths;
  // What SetUp wrote to each file. Expected results are built from this with WithMemo, never from
  // the file's current content.
  std::vector<std::string> bytes;
};

// Follows one table through its whole round: show writes it, an edit changes one field, apply
// writes one drawing, a second apply finds nothing to do, and two restores swap the drawing and
// its backup back and forth. Each step needs the files the one before it left.
TEST_F(TableTest, ShowCsvEditedAndAppliedRewritesOnlyChangedDrawingsAndRestoreGivesThemBack) {
  const RunResult show = RunJwwmemo({"show", "--csv", dir.Folder()});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, kBom + "path,line1,line2\r\n" + paths[0] + ",A0,B0\r\n" + paths[1] +
                          ",A1,B1\r\n" + paths[2] + ",A2,B2\r\n");

  // The spreadsheet's edit: b's line 1 gets a comma, quotes and Japanese; the rest stays.
  std::string edited = show.out;
  // Replaces the four characters ,A1, by a quoted field. CSV doubles quotes inside such a field,
  // so the text ,"図面B, ""1""", is read as the value 図面B, "1" and its comma does not split the row.
  edited.replace(edited.find(",A1,"), 4, ",\"図面B, \"\"1\"\"\",");
  const RunResult apply = RunJwwmemo({"apply", Table(edited)});
  EXPECT_EQ(apply.exitCode, 0) << apply.err;
  const std::string newMemo = kZumenBSjis + ", \"1\"\r\nB1";
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[1]), WithMemo(bytes[1], memos[1], newMemo)));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), bytes[1]));
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), bytes[0]);
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), bytes[2]);
  // Only a drawing that is rewritten gets a backup.
  EXPECT_FALSE(fs::exists(dir.PathOf("Bak/a.jww")));
  EXPECT_EQ(apply.out, paths[0] + ": unchanged\n" + paths[1] + ": written, old bytes in " +
                           dir.PathOf("Bak/b.jww") + "\n  line 1: \"A1\" -> \"図面B, \"1\"\"\n" +
                           paths[2] + ": unchanged\n3 drawings: 1 written, 2 unchanged, 0 failed\n");

  // Applied again, the table changes nothing.
  const RunResult again = RunJwwmemo({"apply", "--json", Table(edited)});
  EXPECT_EQ(again.exitCode, 0);
  for (const nlohmann::json& object : nlohmann::json::parse(again.out)) {
    EXPECT_EQ(object["written"], false);
  }
  // The backup must still hold the first bytes. Had the second run made a backup of the already
  // rewritten drawing, the original would be lost and the restore below would have nothing to give
  // back.
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), bytes[1]));

  // restore exchanges the drawing with its backup; a second restore undoes the first.
  const std::string rewritten = TempDir::ReadBytes(paths[1]);
  RunResult restore = RunJwwmemo({"restore", paths[1]});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(restore.out, paths[1] + ": exchanged with " + dir.PathOf("Bak/b.jww") +
                             "\n1 drawing: 1 restored, 0 skipped (no backup), 0 failed\n");
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[1]), bytes[1]));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), rewritten));
  restore = RunJwwmemo({"restore", paths[1]});
  EXPECT_EQ(restore.exitCode, 0);
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[1]), rewritten));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), bytes[1]));
}

TEST_F(TableTest, TablesInEveryEncodingAndJsonSetTheListedLines) {
  struct Case {
    const char* name;
    std::string table;  // {A}, {B} stand for the paths of a.jww and b.jww
  };
  const std::vector<Case> cases = {
      {"utf8_with_bom", kBom + "path,line1\r\n{A},図面B\r\n{B},\r\n"},
      {"utf8_without_bom_lf", "line1,path\n図面B,{A}\n,{B}\n"},
      {"shift_jis", "path,line1\r\n{A}," + kZumenBSjis + "\r\n{B},\r\n"},
      {"json", R"([{"path": "{A}", "line1": "図面B", "ok": true, "version": 600},
                   {"path": "{B}", "line1": "", "line2": null}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the original bytes back first. Otherwise a later case would find its values already in
    // place and pass without writing anything.
    for (size_t k = 0; k < paths.size(); ++k) TempDir::WriteBytes(paths[k], bytes[k]);
    std::string table = c.table;
    table.replace(table.find("{A}"), 3, paths[0]);
    table.replace(table.find("{B}"), 3, paths[1]);

    const RunResult run = RunJwwmemo({"apply", "--no-backup", Table(table)});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[0]),
                          WithMemo(bytes[0], memos[0], kZumenBSjis + "\r\nB0")));
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[1]), WithMemo(bytes[1], memos[1], "\r\nB1")));
    EXPECT_EQ(TempDir::ReadBytes(paths[2]), bytes[2]);
    // No backup: Bak holds the folder's lock alone.
    EXPECT_EQ(TempDir::NamesIn(dir.PathOf("Bak")), std::set<std::string>{".tav1.lock"});
  }
}

TEST_F(TableTest, ShiftJisCsvHoldsTheMemosOwnBytesAndAppliesBackWithoutAChange) {
  const std::string memo = kZumenBSjis + ", \"q\"\r\n" + kNigyomeSjis;
  const std::string drawing = DrawingBytes({.version = 600, .memo = memo});
  TempDir::WriteBytes(paths[0], drawing);

  const RunResult show = RunJwwmemo({"show", "--csv", "--encoding", "sjis", paths[0]});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  // With --encoding sjis there is no byte order mark, and the Japanese text appears as the very
  // bytes the memo holds.
  EXPECT_EQ(show.out, "path,line1,line2\r\n" + paths[0] + ",\"" + kZumenBSjis + ", \"\"q\"\"\"," +
                          kNigyomeSjis + "\r\n");

  const RunResult apply = RunJwwmemo({"apply", Table(show.out)});
  EXPECT_EQ(apply.exitCode, 0) << apply.err;
  EXPECT_EQ(apply.out, paths[0] + ": unchanged\n1 drawing: 0 written, 1 unchanged, 0 failed\n");
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), drawing);
  // A run in which nothing changes does not even create Bak, unlike a run that writes with
  // --no-backup.
  EXPECT_FALSE(fs::exists(dir.PathOf("Bak")));
}

TEST_F(TableTest, ApplyReportsOldAndNewLinesAndDryRunWritesNothing) {
  const std::string table = Table("path,line2\r\n" + paths[2] + ",二行目 〜 −\r\n");
  const RunResult dry = RunJwwmemo({"apply", "--dry-run", "--json", table});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(AllUntouched());
  const nlohmann::json report = nlohmann::json::parse(dry.out);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0]["oldLine1"], "A2");
  EXPECT_EQ(report[0]["oldLine2"], "B2");
  EXPECT_EQ(report[0]["line1"], "A2");
  EXPECT_EQ(report[0]["line2"], "二行目 ～ －");  // the input method's forms mapped
  // changed compares the old memo with the new one and written tells what was done on disk, so a
  // dry run that would change the drawing gives true and false.
  EXPECT_EQ(report[0]["changed"], true);
  EXPECT_EQ(report[0]["written"], false);

  // The table can come from standard input, e.g. show --json piped into apply.
  const RunResult run = RunJwwmemoWithInput({"apply", "-"}, TempDir::ReadBytes(table));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // ～ is 81 60 and － is 81 7C in code page 932.
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[2]),
                        WithMemo(bytes[2], memos[2], "A2\r\n" + kNigyomeSjis + " \x81\x60 \x81\x7C")));
}

// The whole table is checked before the first drawing is written: where row 3 holds a character
// that cannot be stored, the good row 2 is not written either. Such faults end with exit code 2,
// while a run in which single drawings fail ends with 1.
TEST_F(TableTest, ApplyUsageErrorsNameTheRowAndTouchNothing) {
  const std::string a = paths[0];
  // In CSV the header is row 1 and the first drawing row 2; in JSON the first object is row 1. The
  // spelling "./a.jww" shows that duplicates are found by the file they name, not by comparing the
  // text of the paths.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"path,line1,line1\r\n" + a + ",x,y\r\n", "row 1: the column line1 is named twice"},
      {"path,line1\r\n" + a + ",x" + std::string(1, '\0') + "y\r\n",
       "row 2: line1 holds the control character U+0000"},
      {"{\"path\": \"" + a + "\", \"line1\": \"x\"}", "a JSON object, not an array of rows"},
      {"PK\x03\x04 xl/workbook.xml", "not a CSV file: an Excel workbook"},
      {"line1\r\nx\r\n", "row 1: no column path"},
      {"path,line1\r\n" + a + ",x\r\n" + paths[1] + ",y\r\n" + dir.Folder() + "./a.jww,z\r\n",
       "row 4: " + dir.Folder() + "./a.jww names the same file as row 2"},
      {"path,line1\r\n" + a + ",x\r\n" + paths[1] + ",😀\r\n",
       "row 3: line1: Shift_JIS cannot hold the character \"😀\""},
      {"path,line2\r\n" + a + ",\"two\r\nlines\"\r\n", "row 2: line2 holds a line break"},
      {"path,line2\r\n" + a + ",\"lone\nLF\"\r\n", "row 2: line2 holds a line break"},
      {"path,line1\r\n" + a + ",x,y\r\n", "row 2: 3 fields where the header has 2"},
      {"path,line1\r\n,x\r\n", "row 2: the path is empty"},
      {"[{\"path\": \"" + a + "\", \"line1\": 1}]", "row 1: \"line1\" is not a string"},
  };
  for (const auto& [table, fault] : cases) {
    SCOPED_TRACE(table);
    const RunResult run = RunJwwmemo({"apply", Table(table)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(fault), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no file was touched"), std::string::npos) << run.err;
    // Without --json the complaint goes to stderr alone, so a program reading stdout gets nothing
    // it could take for a result.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(AllUntouched());

    // With --json the same complaint is also a JSON object on stdout.
    const RunResult json = RunJwwmemo({"apply", "--json", Table(table)});
    EXPECT_EQ(json.exitCode, 2);
    const nlohmann::json object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["ok"], false);
    EXPECT_EQ(object["usage"], true);
    EXPECT_NE(object["error"].get<std::string>().find(fault), std::string::npos);
    EXPECT_TRUE(AllUntouched());
  }
  const RunResult missing = RunJwwmemo({"apply", dir.PathOf("none.csv")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read the table"), std::string::npos);
  EXPECT_TRUE(AllUntouched());
}

TEST_F(TableTest, RestoreSkipsADrawingWithoutBackupAndFailsOneWhoseBackupIsNoDrawing) {
  fs::create_directories(dir.PathOf("Bak"));
  // The backup of b.jww is given the bytes of c.jww, so that an exchange shows in both places.
  TempDir::WriteBytes(dir.PathOf("Bak/b.jww"), bytes[2]);
  TempDir::WriteBytes(dir.PathOf("Bak/c.jww"), "not a drawing");

  const RunResult dry = RunJwwmemo({"restore", "--dry-run", paths[1]});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), bytes[1]);

  const RunResult run = RunJwwmemo({"restore", "--json", paths[0], paths[1], paths[2]});
  // One failed drawing makes the exit code 1, but b.jww is still exchanged.
  EXPECT_EQ(run.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report.size(), 3u);
  // A drawing without a backup is no failure: ok stays true, error is null and, as checked below,
  // stderr does not name it.
  EXPECT_EQ(report[0]["ok"], true);
  EXPECT_EQ(report[0]["skipped"], true);
  EXPECT_EQ(report[0]["restored"], false);
  EXPECT_EQ(report[0]["error"], nullptr);
  EXPECT_EQ(report[1]["restored"], true);
  EXPECT_EQ(report[1]["skipped"], false);
  EXPECT_EQ(report[2]["ok"], false);
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), bytes[0]);
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), bytes[2]);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), bytes[1]);
  // A backup that cannot be read as a drawing stops the exchange before either file changes.
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), bytes[2]);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/c.jww")), "not a drawing");
  EXPECT_EQ(run.err.find(paths[0]), std::string::npos) << run.err;
  // rfind with position 0 matches only at the start, so this asks whether stderr begins with the
  // complaint about c.jww.
  EXPECT_EQ(run.err.rfind(paths[2] + ": backup ", 0), 0u) << run.err;
}

TEST_F(TableTest, RestoreOfAFolderExchangesTheRewrittenDrawingsAndSkipsTheOthers) {
  ASSERT_EQ(RunJwwmemo({"set", "--line1", "new", paths[1]}).exitCode, 0);
  const std::string rewritten = TempDir::ReadBytes(paths[1]);

  // The dry run comes first on purpose. If it exchanged the files after all, the real restore
  // would swap them back and the comparisons after the loop would fail.
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "restore");
    const RunResult run = dryRun ? RunJwwmemo({"restore", "--dry-run", dir.Folder()})
                                 : RunJwwmemo({"restore", dir.Folder()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, paths[0] + ": skipped (no backup)\n" + paths[1] +
                           (dryRun ? ": would be exchanged with " : ": exchanged with ") +
                           dir.PathOf("Bak/b.jww") + "\n" + paths[2] +
                           ": skipped (no backup)\n3 drawings: 1" +
                           (dryRun ? " would be restored" : " restored") +
                           ", 2 skipped (no backup), 0 failed\n");
  }
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), bytes[0]);
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), bytes[1]);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), rewritten);
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), bytes[2]);
}

// Natural order puts a2 before a10, since the numbers are compared by value. The suffix counts in
// upper, lower or mixed case, and Bak is left out at the top as well as inside sub.
TEST(FileArguments, FoldersGiveTheirDrawingsInNaturalOrderAndNeverEnterBak) {
  TempDir root;
  const std::string drawing = DrawingBytes({.memo = "m\r\nn"});
  for (const char* name : {"b.JWW", "a10.jww", "a2.jww", "Bak/x.jww", "sub/c.jww",
                           "sub/Bak/y.jww", "sub/deeper/d.Jww", "sub2/e.jww"}) {
    fs::create_directories(fs::path(root.PathOf(name)).parent_path());
    TempDir::WriteBytes(root.PathOf(name), drawing);
  }
  TempDir::WriteBytes(root.PathOf("notes.txt"), "not a drawing");
  // A folder named like a drawing must not be listed as one.
  fs::create_directories(root.PathOf("folder.jww"));

  // Returns the path column, the text before the first tab of each line. The search for the
  // summary starts before the final newline and so finds the one that ends the last drawing's
  // line; with a summary alone, npos + 1 wraps to 0 and the list is empty.
  const auto listed = [](const RunResult& run) {
    std::vector<std::string> names;
    // Every line but the summary at the end.
    const size_t summary = run.out.rfind('\n', run.out.size() - 2) + 1;
    for (size_t start = 0; start < summary;) {
      const size_t end = run.out.find('\n', start);
      names.push_back(run.out.substr(start, run.out.find('\t', start) - start));
      start = end + 1;
    }
    return names;
  };
  const std::string r = root.Folder();  // ends with a separator
  RunResult run = RunJwwmemo({"show", r});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(listed(run), (std::vector<std::string>{r + "a2.jww", r + "a10.jww", r + "b.JWW"}));

  // The folder is now given without its final separator, so the program has to add one. With -r
  // the subfolders' drawings follow those of the folder itself.
  run = RunJwwmemo({"show", "-r", r.substr(0, r.size() - 1)});
  const std::string s = r.substr(0, r.size() - 1) + "/";
  EXPECT_EQ(listed(run), (std::vector<std::string>{s + "a2.jww", s + "a10.jww", s + "b.JWW",
                                                   s + "sub/c.jww", s + "sub/deeper/d.Jww",
                                                   s + "sub2/e.jww"}));
}

TEST(FileArguments, FilesFromListsWithCrLfOrNulSeparatorsAndFromStandardInput) {
  TempDir dir;
  const std::string drawing = DrawingBytes({.memo = "m\r\nn"});
  const std::string a = dir.PathOf("a b.jww");  // a space, kept
#ifdef _WIN32
  const std::string b = dir.PathOf("b;nl.jww");  // Windows names hold no newline
#else
  const std::string b = dir.PathOf("b\nnl.jww");  // a newline only a NUL list can carry
#endif
  TempDir::WriteBytes(a, drawing);
  TempDir::WriteBytes(b, drawing);
  TempDir::WriteBytes(dir.PathOf("list.txt"), kBom + a + "\r\n\r\n");

  RunResult run = RunJwwmemo({"show", "--json", "--files-from", dir.PathOf("list.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  // One entry only: the byte order mark and the CR do not become part of the name, and the blank
  // line names no file.
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0]["path"], a);

  // std::string(1, '\0') is needed because a "\0" literal would be read as an empty C string and
  // add no separator.
  run = RunJwwmemoWithInput({"show", "--json", "-0", "--files-from", "-", a},
                            b + std::string(1, '\0') + a + std::string(1, '\0'));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  report = nlohmann::json::parse(run.out);
  // a.jww stands both in the list and as an argument and is shown twice; show does not drop
  // repeats, whereas apply refuses a table that names a file twice.
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0]["path"], b);
  EXPECT_EQ(report[1]["path"], a);
  EXPECT_EQ(report[2]["path"], a);  // then the FILE arguments

  run = RunJwwmemo({"show", "--files-from", dir.PathOf("none.txt")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("none.txt: cannot read the list of files"), std::string::npos);
}

TEST(Conveniences, VersionSummaryUsageAndWarnings) {
  TempDir dir;
  const std::string path = dir.PathOf("d.jww");
  const std::string before = DrawingBytes({.memo = "a\tb\rc\r\nd\ne"});
  TempDir::WriteBytes(path, before);

  RunResult run = RunJwwmemo({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "jwwmemo " TAV1_VERSION "\n") << "the project's one version number";

  // show keeps each drawing on one line.
  run = RunJwwmemo({"show", path});
  // Tab, CR and LF inside the memo come out as backslash sequences, so a real tab always parts two
  // columns and a real newline ends the drawing.
  EXPECT_EQ(run.out, path + "\ta\\tb\\rc\td\\ne\n1 drawing: 1 readable, 0 failed\n");

  // Nothing to set: a usage error, in JSON too.
  run = RunJwwmemo({"set", "--json", path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(nlohmann::json::parse(run.out)["usage"], true);
  run = RunJwwmemo({"set", "--json", "--line9", "x", path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(nlohmann::json::parse(run.out)["ok"], false);
  EXPECT_EQ(TempDir::ReadBytes(path), before);

  // "%%" without --start is written as given, with a warning; the mtime can be kept.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
  // Read back instead of kept from the value set, because the file system may store times more
  // coarsely. Two days back, it cannot equal the time of a fresh write.
  const auto oldTime = fs::last_write_time(path);
  run = RunJwwmemo({"set", "--keep-mtime", "--line1", "No.%% 〜", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: --line1 holds \"%%\""), std::string::npos) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path),
                        WithMemo(before, "a\tb\rc\r\nd\ne", "No.%% \x81\x60\r\nd\ne")));
  EXPECT_EQ(fs::last_write_time(path), oldTime);
  EXPECT_NE(run.out.find("1 drawing: 1 written, 0 unchanged, 0 failed\n"), std::string::npos);
}

#ifndef _WIN32  // Windows names are UTF-16: a path that is not UTF-8 cannot arrive
TEST(Conveniences, PathsThatAreNotUtf8AreGivenWithTheirBytes) {
  TempDir dir;
  const std::string path = dir.PathOf("\x90\x7D.jww");  // 図 in Shift_JIS as a file name
  TempDir::WriteBytes(path, DrawingBytes({.memo = "m"}));
  const RunResult run = RunJwwmemo({"show", "--json", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  std::string hex;
  // Builds the expected text, two lower-case digits for each byte of the whole path, folder
  // included. The cast matters where char is signed: 0x90 would be negative and index before the
  // table, while as unsigned it gives 9 and 0.
  for (const char c : path) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  EXPECT_EQ(report[0]["pathHex"], hex);
  // JSON text must be UTF-8, so path cannot carry the name's raw bytes; only its readable end is
  // checked here, and pathHex is the exact form.
  EXPECT_NE(report[0]["path"].get<std::string>().find(".jww"), std::string::npos);
}

#endif

}  // namespace
}  // namespace tav1::test
