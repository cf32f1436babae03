// Adding files: the natural order, the folder and duplicate rules, and the rejection of
// files that do not read as drawings, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "memo/add_files.h"
#include "memo/memo_messages.h"
#include "memo/path_split.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

constexpr Mark kUnchanged = Mark::unchanged;

std::string NotReadable(const std::string& name) {
  return name + std::string(kMsgSuffixNotReadable);
}

TEST_F(MemoFilesTest, ChosenFilesEnterInNaturalOrderWithTheirMemoLines) {
  const std::string zu = "図";  // in the native (UTF-8) file name
  const std::string memo10 =
      "\x90\x7D\x96\xCA"
      "10\r\nsecond\r\nthird";  // 図面10 ...
  MakeDrawing(zu + "10.jww", memo10);
  MakeDrawing(zu + "2.jww", "");
  MakeDrawing(zu + "1.jww", "only one line");
  MakeDrawing("b.jww", "\r\nY");

  Choose({zu + "10.jww", zu + "2.jww", "b.jww", zu + "1.jww"});

  ASSERT_EQ(FileNames(),
            (std::vector<std::string>{"b.jww", zu + "1.jww", zu + "2.jww", zu + "10.jww"}));
  const struct {
    std::string memo;
    std::string line1;
    std::string line2;
  } expected[] = {{"\r\nY", "", "Y"},
                  {"only one line", "only one line", ""},
                  {"", "", ""},
                  {memo10,
                   "\x90\x7D\x96\xCA"
                   "10",
                   "second"}};
  for (size_t i = 0; i < doc.entries.size(); ++i) {
    const MemoEntry& row = doc.entries[i];
    SCOPED_TRACE(row.fileName.Utf8());
    EXPECT_EQ(row.memo, SjisText(expected[i].memo));
    EXPECT_EQ(row.line1, SjisText(expected[i].line1));
    EXPECT_EQ(row.line2, SjisText(expected[i].line2));
    EXPECT_EQ(row.mark1, kUnchanged);
    EXPECT_EQ(row.mark2, kUnchanged);
    EXPECT_EQ(row.folder, DrawingPath(dir.Folder()));
    EXPECT_EQ(row.path, DrawingPath(dir.Folder() + row.fileName.Utf8()));
  }
  EXPECT_TRUE(doc.pending.empty());
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.chooserFolders, std::vector<std::string>{""});
  EXPECT_EQ(window.refreshCount, 1);
  EXPECT_EQ(commands.selectedFolder, DrawingPath(dir.Folder()));
  // Progress is reported before each file, in the order the files are taken.
  std::vector<std::string> taken;
  for (const MemoEntry& row : doc.entries) taken.push_back(row.path.Utf8());
  EXPECT_EQ(window.progressPaths, taken);

  // The next chooser opens in the table's folder.
  commands.OnAddFiles();
  EXPECT_EQ(window.chooserFolders.back(), dir.Folder());
}

TEST_F(MemoFilesTest, CancelledChooserAddsNothingButRefreshes) {
  MakeDrawing("a.jww", "m");
  Choose({"a.jww"});
  commands.OnAddFiles();  // no answer scripted: cancelled
  EXPECT_EQ(FileNames(), std::vector<std::string>{"a.jww"});
  EXPECT_EQ(window.refreshCount, 2);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MemoFilesTest, FilesOfAnotherFolderAreRefusedOnce) {
  std::filesystem::create_directory(dir.PathOf("plans"));
  std::filesystem::create_directory(dir.PathOf("Plans"));  // differs only in case
  MakeDrawing("plans/a.jww", "m");
  MakeDrawing("plans/b.jww", "m");
  MakeDrawing("Plans/c.jww", "m");
  MakeDrawing("Plans/d.jww", "m");
  Choose({"plans/a.jww"});
  ASSERT_EQ(FileNames(), std::vector<std::string>{"a.jww"});

  Choose({"Plans/c.jww", "Plans/d.jww"});
  EXPECT_EQ(FileNames(), std::vector<std::string>{"a.jww"});
  EXPECT_EQ(window.messages, std::vector<std::string>{std::string(kMsgOtherFolder)});
  EXPECT_TRUE(doc.pending.empty());
  EXPECT_EQ(window.refreshCount, 2);

  // Dropped files of two folders on an empty table: the first folder taken decides.
  commands.OnClearAll();
  window.messages.clear();
  commands.AddPaths(DrawingPaths({dir.PathOf("Plans/c.jww"), dir.PathOf("plans/b.jww")}));
  EXPECT_EQ(FileNames(), std::vector<std::string>{"b.jww"});
  EXPECT_EQ(window.messages, std::vector<std::string>{std::string(kMsgOtherFolder)});
}

// A drawing already in the table is skipped, whatever name it comes by; two names that are two
// files are two rows. Windows compares names without regard to letter case, so there A.jww is
// a.jww itself.
TEST_F(MemoFilesTest, DrawingsAlreadyInTheTableAreSkippedSilently) {
  MakeDrawing("a.jww", "first");
#ifdef _WIN32
  const bool twoFiles = false;
#else
  MakeDrawing("A.jww", "upper");
  const bool twoFiles = true;
#endif
  MakeDrawing("c.jww", "c");
  Choose({"a.jww"});
  doc.entries[0].line1 = SjisText("edited");  // the row in the table must stay as it is

  Choose({"c.jww", "a.jww", "A.jww"});

  if (twoFiles) {
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "A.jww", "c.jww"}));
    EXPECT_EQ(doc.entries[1].line1, SjisText("upper"));
    // A second name of a drawing in the table is that drawing.
    std::filesystem::create_hard_link(dir.PathOf("a.jww"), dir.PathOf("b.jww"));
    Choose({"b.jww"});
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "A.jww", "c.jww"}));
  } else {
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "c.jww"}));
  }
  EXPECT_EQ(doc.entries[0].line1, SjisText("edited"));
  EXPECT_TRUE(window.messages.empty());

  // The same file dropped twice on an empty table enters once.
  commands.OnClearAll();
  commands.AddPaths(DrawingPaths({dir.PathOf("c.jww"), dir.PathOf("c.jww")}));
  EXPECT_EQ(FileNames(), std::vector<std::string>{"c.jww"});
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MemoFilesTest, FilesThatDoNotReadAreReportedAndLeftOut) {
  MakeDrawing("a.jww", "a");
  MakeDrawing("c.jww", "c");
  const std::string whole = GenerateDrawingBytes(DrawingRecipe{});
  TempDir::WriteBytes(dir.PathOf("壊れ.jww"), whole.substr(0, whole.size() / 2));  // cut short
  // A name with a character Shift_JIS lacks is named in the message as it is, not with a '?'.
  TempDir::WriteBytes(dir.PathOf("한.jww"), whole.substr(0, whole.size() / 2));
  TempDir::WriteBytes(dir.PathOf("b.jww"), "not a drawing");
  TempDir::WriteBytes(dir.PathOf("e.jww"), "");

  Choose({"a.jww", "b.jww", "c.jww", "missing.jww", "e.jww", "壊れ.jww", "한.jww"});

  EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "c.jww"}));
  EXPECT_EQ(window.messages,
            (std::vector<std::string>{NotReadable("b.jww"), NotReadable("e.jww"),
                                      NotReadable("missing.jww"), NotReadable("壊れ.jww"),
                                      NotReadable("한.jww")}));
  EXPECT_TRUE(doc.pending.empty());
  EXPECT_EQ(window.refreshCount, 1);
}

TEST_F(MemoFilesTest, StoppingTheAddKeepsTheFilesAlreadyTaken) {
  for (const char* name : {"a.jww", "b.jww", "c.jww", "d.jww"}) MakeDrawing(name, name);
  window.stopAtProgress = 2;
  Choose({"d.jww", "c.jww", "b.jww", "a.jww"});
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.jww", "b.jww"}));
  EXPECT_TRUE(doc.pending.empty());
  EXPECT_EQ(window.refreshCount, 1);
  EXPECT_EQ(window.messages, std::vector<std::string>{NotAddedMessage(2)}) << "c and d are left";
}

// The command line's rules keep one row per argument, in argument order, rejected drawings
// as "×" rows with the reason; the window's rules sort, leave rejected and repeated files
// out and stop at a file of another folder.
TEST_F(MemoFilesTest, AddingByTheCommandLinesRulesAndTheWindowsRules) {
  MakeDrawing("b10.jww", "ten");
  MakeDrawing("b2.jww", "two");
  TempDir::WriteBytes(dir.PathOf("bad.jww"), "JwwD");
  std::filesystem::create_directories(dir.PathOf("other"));
  MakeDrawing("other/c.jww", "other");
  const std::vector<std::string> paths = {dir.PathOf("b10.jww"), dir.PathOf("bad.jww"),
                                          dir.PathOf("b2.jww"), dir.PathOf("b10.jww"),
                                          dir.PathOf("other/c.jww")};
  struct Seen {
    DrawingPath fileName;
    AddOutcome outcome;
    bool hasRow;
  };
  const auto add = [&](const AddRules& rules) {
    std::vector<Seen> seen;
    AddCallbacks callbacks;
    callbacks.afterFile = [&](const AddedFile& file) {
      EXPECT_EQ(file.reason.empty(), file.outcome == AddOutcome::added) << file.fileName.Utf8();
      seen.push_back({file.fileName, file.outcome, file.row != nullptr});
    };
    EXPECT_EQ(AddFiles(doc, DrawingPaths(paths), rules, callbacks), 0u);
    return seen;
  };

  AddRules commandLine;
  commandLine.naturalOrder = false;
  commandLine.oneFolder = false;
  commandLine.skipDuplicates = false;
  commandLine.keepRejected = true;
  const std::vector<Seen> byArguments = add(commandLine);
  const std::vector<std::pair<std::string, AddOutcome>> expectedArguments = {
      {"b10.jww", AddOutcome::added},
      {"bad.jww", AddOutcome::notReadable},
      {"b2.jww", AddOutcome::added},
      {"b10.jww", AddOutcome::added},
      {"c.jww", AddOutcome::added}};
  ASSERT_EQ(byArguments.size(), expectedArguments.size());
  ASSERT_EQ(doc.entries.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(byArguments[i].fileName, DrawingPath(expectedArguments[i].first));
    EXPECT_EQ(byArguments[i].outcome, expectedArguments[i].second);
    EXPECT_TRUE(byArguments[i].hasRow);
    EXPECT_EQ(doc.entries[i].path, DrawingPath(paths[i]));
  }
  EXPECT_EQ(doc.entries[1].mark1, Mark::failed);
  EXPECT_EQ(doc.entries[1].mark2, Mark::none);

  doc.entries.clear();
  const std::vector<Seen> byWindow = add(AddRules{});
  const std::vector<std::pair<std::string, AddOutcome>> expectedWindow = {
      {"b2.jww", AddOutcome::added},
      {"b10.jww", AddOutcome::added},
      {"b10.jww", AddOutcome::duplicate},
      {"bad.jww", AddOutcome::notReadable},
      {"c.jww", AddOutcome::otherFolder}};
  ASSERT_EQ(byWindow.size(), expectedWindow.size());
  for (size_t i = 0; i < byWindow.size(); ++i) {
    EXPECT_EQ(byWindow[i].fileName, DrawingPath(expectedWindow[i].first));
    EXPECT_EQ(byWindow[i].outcome, expectedWindow[i].second);
    EXPECT_EQ(byWindow[i].hasRow, expectedWindow[i].second == AddOutcome::added);
  }
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"b2.jww", "b10.jww"}));
  EXPECT_TRUE(window.messages.empty()) << "adding tells nothing itself";
}

}  // namespace
}  // namespace tav1::test
