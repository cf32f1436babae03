// jwwmemo set: new memo lines and running numbers written into the drawings, each changed
// file backed up into Bak beside it first; unchanged and unreadable files left alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/cli/jwwmemo_runner.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// 図面A, 図面B, 二行目, 三 in Shift_JIS.
const std::string kZumenA =
    "\x90\x7D\x96\xCA"
    "A";
const std::string kZumenB =
    "\x90\x7D\x96\xCA"
    "B";
const std::string kNigyome = "\x93\xF1\x8D\x73\x96\xDA";
const std::string kSan = "\x8E\x4F";

// The file's identity on disk: a rewrite replaces the file, so it gets a new one.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
  return info.st_ino;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(SetCommand, ReplacesLinesKeepsLaterLinesAndBacksUpEachFileBesideIt) {
  TempDir root;
  std::filesystem::create_directories(root.PathOf("one/Bak"));
  std::filesystem::create_directories(root.PathOf("two"));
  const std::string a = root.PathOf("one/a.jww");
  const std::string b = root.PathOf("two/b.jww");
  const HandDrawing drawingA{
      .version = 600, .memo = kZumenA + "\r\n" + kNigyome + "\r\n" + kSan, .lines = 2, .blocks = 1};
  const HandDrawing drawingB{.version = 200, .memo = "old1\r\nold2"};
  const std::string oldA = DrawingBytes(drawingA);
  const std::string oldB = DrawingBytes(drawingB);
  TempDir::WriteBytes(a, oldA);
  TempDir::WriteBytes(b, oldB);
  TempDir::WriteBytes(root.PathOf("one/Bak/a.jww"), "an older backup");

  const RunResult run = RunJwwmemo({"set", "--line1", "図面B", "--line2", "", a, b});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(
      SameBytes(TempDir::ReadBytes(a), WithMemo(oldA, drawingA.memo, kZumenB + "\r\n\r\n" + kSan)));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(b), WithMemo(oldB, drawingB.memo, kZumenB + "\r\n")));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(root.PathOf("one/Bak/a.jww")), oldA));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(root.PathOf("two/Bak/b.jww")), oldB));

  EXPECT_EQ(run.out, a + ": written, old bytes in " + root.PathOf("one/Bak/a.jww") +
                         "\n"
                         "  line 1: \"図面A\" -> \"図面B\"\n"
                         "  line 2: \"二行目\" -> \"\"\n" +
                         b + ": written, old bytes in " + root.PathOf("two/Bak/b.jww") +
                         "\n"
                         "  line 1: \"old1\" -> \"図面B\"\n"
                         "  line 2: \"old2\" -> \"\"\n"
                         "2 drawings: 2 written, 0 unchanged, 0 failed\n");
}

struct RewriteCase {
  const char* name;
  HandDrawing before;
  std::vector<std::string> options;
  std::string memoAfter;  // Shift_JIS; equal to before.memo when the file must stay as it was
};

std::vector<RewriteCase> RewriteCases() {
  return {
      {"later_lines_kept", {.memo = "a\r\nb\r\nc\r\nd"}, {"--line2", "B"}, "a\r\nB\r\nc\r\nd"},
      {"empty_memo", {.memo = ""}, {"--line1", "x"}, "x\r\n"},
      {"memo_without_break", {.memo = "only"}, {"--line2", "two"}, "only\r\ntwo"},
      {"lone_lf_stays_in_line_1", {.memo = "p\nq"}, {"--line2", "r"}, "p\nq\r\nr"},
      // 300 + 2 bytes: the prefix grows from one byte to FF 2E 01.
      {"long_line",
       {.memo = "s"},
       {"--line1", std::string(300, 'L')},
       std::string(300, 'L') + "\r\n"},
      {"shift_jis_text",
       {.version = 351, .memo = "x\r\ny", .lines = 1, .blocks = 1},
       {"--line1", "図面B", "--line2", "二行目"},
       kZumenB + "\r\n" + kNigyome},
      {"version_420_header",
       {.version = 420, .memo = "x\r\ny", .lines = 2, .blocks = 2},
       {"--line2", "z"},
       "x\r\nz"},
      // No change: neither copied nor written.
      {"same_line_given", {.memo = "a\r\nb"}, {"--line1", "a"}, "a\r\nb"},
      {"number_restores_the_old_text",
       {.memo = "A5\r\n"},
       {"--line1", "A%%", "--start", "5"},
       "A5\r\n"},
      {"nothing_to_number", {.memo = "A\r\nB"}, {"--start", "1"}, "A\r\nB"},
  };
}

TEST(SetCommand, RewritesOnlyTheMemoStringAndOnlyWhenALineChanges) {
  for (const RewriteCase& c : RewriteCases()) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string path = folder.PathOf("d.jww");
    const std::string before = DrawingBytes(c.before);
    TempDir::WriteBytes(path, before);
    const ino_t inodeBefore = InodeOf(path);
    const bool changes = c.memoAfter != c.before.memo;

    std::vector<std::string> arguments = {"set", "--json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(path);
    const RunResult run = RunJwwmemo(arguments);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), WithMemo(before, c.before.memo, c.memoAfter)));
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report[0]["changed"], changes);
    EXPECT_EQ(report[0]["written"], changes);
    if (changes) {
      EXPECT_TRUE(SameBytes(TempDir::ReadBytes(folder.PathOf("Bak/d.jww")), before));
      EXPECT_EQ(report[0]["backup"], folder.PathOf("Bak/d.jww"));
    } else {
      EXPECT_EQ(InodeOf(path), inodeBefore) << "an unchanged file must not be rewritten";
      EXPECT_FALSE(Exists(folder.PathOf("Bak/d.jww")));
      EXPECT_TRUE(report[0]["backup"].is_null());
    }
  }
}

TEST(SetCommand, ChangesNothingButTheMemoOfDrawingsWithEveryKindOfEntity) {
  for (const uint32_t version : {200u, 230u, 351u, 420u, 600u}) {
    SCOPED_TRACE(version);
    TempDir folder;
    const std::string path = folder.PathOf("rich.jww");
    const std::string oldMemo = "first\r\nsecond\r\nthird";
    const std::string before = GenerateDrawingBytes(
        {.version = version, .memo = oldMemo, .entities = 60, .blocks = 3, .seed = version});
    TempDir::WriteBytes(path, before);

    const RunResult run = RunJwwmemo({"set", "--line2", "二行目", path});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path),
                          WithMemo(before, oldMemo, "first\r\n" + kNigyome + "\r\nthird")));
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(folder.PathOf("Bak/rich.jww")), before));
  }
}

TEST(SetCommand, NumbersEachFileByItsArgumentPositionAndLeavesUnreadableFilesAlone) {
  TempDir folder;
  const std::string f0 = folder.PathOf("f0.jww");
  const std::string f1 = folder.PathOf("f1.jww");
  const std::string f2 = folder.PathOf("f2.jww");
  const std::string f3 = folder.PathOf("f3.jww");
  TempDir::WriteBytes(f0, DrawingBytes({.memo = "A%%\r\nB"}));
  const std::string whole = DrawingBytes({.memo = "C%%", .lines = 1});
  const std::string cut = whole.substr(0, whole.size() - 3);  // ends inside the line
  TempDir::WriteBytes(f1, cut);
  TempDir::WriteBytes(f2, DrawingBytes({.memo = "x\r\ny"}));
  TempDir::WriteBytes(f3, DrawingBytes({.memo = "\r\n%%-%%%"}));
  const ino_t inodeF2 = InodeOf(f2);

  const RunResult run = RunJwwmemo({"set", "--start", "5", "--json", f0, f1, f2, f3});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(f0), DrawingBytes({.memo = "A5\r\nB"})));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(f1), cut));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(f2), DrawingBytes({.memo = "x\r\ny"})));
  EXPECT_EQ(InodeOf(f2), inodeF2);
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(f3), DrawingBytes({.memo = "\r\n8-8%"})));
  EXPECT_FALSE(Exists(folder.PathOf("Bak/f1.jww")));
  EXPECT_FALSE(Exists(folder.PathOf("Bak/f2.jww")));

  const nlohmann::json report = nlohmann::json::parse(run.out);
  const std::string f1Error = report[1]["error"].is_string() ? report[1]["error"].get<std::string>()
                                                             : std::string("(no error)");
  EXPECT_EQ(report, nlohmann::json::parse(R"([
      {"path": ")" + f0 + R"(", "ok": true, "changed": true, "written": true,
       "backup": ")" + folder.PathOf("Bak/f0.jww") +
                                          R"(", "line1": "A5", "line2": "B",
       "oldLine1": "A%%", "oldLine2": "B", "error": null},
      {"path": ")" + f1 + R"(", "ok": false, "changed": false, "written": false, "backup": null,
       "line1": null, "line2": null, "oldLine1": null, "oldLine2": null, "error": ")" +
                                          f1Error + R"("},
      {"path": ")" + f2 + R"(", "ok": true, "changed": false, "written": false, "backup": null,
       "line1": "x", "line2": "y", "oldLine1": "x", "oldLine2": "y", "error": null},
      {"path": ")" + f3 + R"(", "ok": true, "changed": true, "written": true,
       "backup": ")" + folder.PathOf("Bak/f3.jww") +
                                          R"(", "line1": "", "line2": "8-8%",
       "oldLine1": "", "oldLine2": "%%-%%%", "error": null}])"));
  EXPECT_NE(f1Error.find("end of file"), std::string::npos) << f1Error;
  EXPECT_EQ(run.err, f1 + ": " + f1Error + "\n");
}

TEST(SetCommand, GivenLinesAreNumberedFromANegativeStart) {
  TempDir folder;
  std::vector<std::string> paths;
  for (const char* name : {"1.jww", "2.jww", "3.jww"}) {
    paths.push_back(folder.PathOf(name));
    TempDir::WriteBytes(paths.back(), DrawingBytes({.memo = "old"}));
  }

  const RunResult run = RunJwwmemo({"set", "--line1", "No.%%", "--line2", "%%%%", "--start", "-1",
                                    paths[0], paths[1], paths[2]});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[0]), DrawingBytes({.memo = "No.-1\r\n-1-1"})));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[1]), DrawingBytes({.memo = "No.0\r\n00"})));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(paths[2]), DrawingBytes({.memo = "No.1\r\n11"})));
}

// Bak is made all the same, for the lock that keeps two runs in the folder apart.
TEST(SetCommand, NoBackupWritesWithoutABackup) {
  TempDir folder;
  const std::string path = folder.PathOf("a.jww");
  TempDir::WriteBytes(path, DrawingBytes({.memo = "a\r\nb", .lines = 1}));

  const RunResult run = RunJwwmemo({"set", "--no-backup", "--json", "--line1", "c", path});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), DrawingBytes({.memo = "c\r\nb", .lines = 1})));
  EXPECT_EQ(TempDir::NamesIn(folder.PathOf("Bak")), std::set<std::string>{".tav1.lock"});
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report[0]["written"], true);
  EXPECT_TRUE(report[0]["backup"].is_null());
}

TEST(SetCommand, DryRunTellsWhatWouldChangeAndWritesNothing) {
  TempDir folder;
  const std::string changing = folder.PathOf("a.jww");
  const std::string same = folder.PathOf("b.jww");
  TempDir::WriteBytes(changing, DrawingBytes({.memo = "a%%\r\nb"}));
  TempDir::WriteBytes(same, DrawingBytes({.memo = "new\r\nb"}));
  const ino_t inode = InodeOf(changing);

  const RunResult text =
      RunJwwmemo({"set", "--dry-run", "--line1", "new", "--start", "3", changing, same});
  const RunResult json =
      RunJwwmemo({"set", "--dry-run", "--json", "--line1", "new", "--start", "3", changing, same});

  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, changing + ": would be written\n  line 1: \"a%%\" -> \"new\"\n" + same +
                          ": unchanged\n2 drawings: 1 would be written, 1 unchanged, 0 failed\n");
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report[0]["changed"], true);
  EXPECT_EQ(report[0]["written"], false);
  EXPECT_TRUE(report[0]["backup"].is_null());
  EXPECT_EQ(report[0]["line1"], "new");
  EXPECT_EQ(report[1]["changed"], false);

  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(changing), DrawingBytes({.memo = "a%%\r\nb"})));
  EXPECT_EQ(InodeOf(changing), inode);
  EXPECT_FALSE(Exists(folder.PathOf("Bak")));
}

TEST(SetCommand, TextALineCannotHoldIsRefusedBeforeAnyFileIsTouched) {
  const std::vector<std::vector<std::string>> refused = {
      {"--line1", "図面\xF0\x9F\x98\x80"},           // an emoji
      {"--line1", "ok", "--line2", "\xED\x95\x9C"},  // a Hangul syllable
      {"--line2", "bad \xFF\xFE utf-8"},             // not UTF-8 at all
      {"--line1", "two\r\nlines"},                   // would turn line 2 into line 3
  };
  for (const std::vector<std::string>& options : refused) {
    SCOPED_TRACE(options.back());
    TempDir folder;
    const std::string path = folder.PathOf("a.jww");
    const std::string before = DrawingBytes({.memo = "a\r\nb"});
    TempDir::WriteBytes(path, before);
    const ino_t inode = InodeOf(path);

    std::vector<std::string> arguments = {"set"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path);
    const RunResult run = RunJwwmemo(arguments);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(options[options.size() - 2]), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), before));
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_FALSE(Exists(folder.PathOf("Bak")));
  }
}

TEST(SetCommand, AFileNamedTwiceIsRefusedBeforeAnyFileIsTouched) {
  TempDir folder;
  std::filesystem::create_directories(folder.PathOf("sub"));
  const std::string path = folder.PathOf("a.jww");
  const std::string other = folder.PathOf("b.jww");
  const std::string before = DrawingBytes({.memo = "a"});
  TempDir::WriteBytes(path, before);
  TempDir::WriteBytes(other, before);
  // Its second rewrite would replace the backup of the original by the first one's result.
  std::vector<std::string> sameFile = {path, folder.PathOf("sub/../a.jww")};
#ifndef _WIN32  // symbolic links need a privilege on Windows
  std::filesystem::create_symlink(path, folder.PathOf("link.jww"));
  sameFile.push_back(folder.PathOf("link.jww"));
#endif
  for (const std::string& again : sameFile) {
    SCOPED_TRACE(again);
    const RunResult run = RunJwwmemo({"set", "--line1", "b", path, other, again});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(again), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), before));
    EXPECT_TRUE(SameBytes(TempDir::ReadBytes(other), before));
    EXPECT_FALSE(Exists(folder.PathOf("Bak")));
  }
}

TEST(SetCommand, FileThatCannotBeBackedUpIsNotWritten) {
  TempDir folder;
  const std::string path = folder.PathOf("a.jww");
  const std::string before = DrawingBytes({.memo = "a"});
  TempDir::WriteBytes(path, before);
  TempDir::WriteBytes(folder.PathOf("Bak"), "a file where the backup folder belongs");

  const RunResult run = RunJwwmemo({"set", "--json", "--line1", "b", path});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(path), before));
  // The memo layer's message, from Shift_JIS, after the file's path, then the reason.
  const std::string error = "a.jwwのバックアップに失敗しました: Bak is a file, not a folder: " +
                            folder.PathOf("Bak") + " cannot hold the backups";
  EXPECT_EQ(run.err, path + ": " + error + "\n");
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report[0]["ok"], false);
  EXPECT_EQ(report[0]["changed"], true);
  EXPECT_EQ(report[0]["written"], false);
  EXPECT_EQ(report[0]["error"], error);
}

TEST(SetCommand, FileNamedWithoutFolderIsBackedUpIntoBakOfTheWorkingFolder) {
  TempDir folder;
  const std::string before = DrawingBytes({.memo = "a"});
  TempDir::WriteBytes(folder.PathOf("a.jww"), before);

  const RunResult run = RunJwwmemo({"set", "--json", "--line1", "b", "a.jww"}, folder.Folder());

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(
      SameBytes(TempDir::ReadBytes(folder.PathOf("a.jww")), DrawingBytes({.memo = "b\r\n"})));
  EXPECT_TRUE(SameBytes(TempDir::ReadBytes(folder.PathOf("Bak/a.jww")), before));
  // A file named without a folder: the backup path gets this platform's separator.
#ifdef _WIN32
  EXPECT_EQ(nlohmann::json::parse(run.out)[0]["backup"], "Bak\\a.jww");
#else
  EXPECT_EQ(nlohmann::json::parse(run.out)[0]["backup"], "Bak/a.jww");
#endif
}

}  // namespace
}  // namespace tav1::test
