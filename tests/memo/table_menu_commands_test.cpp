// The table menu's commands without a window, over real drawings: export as show --csv writes
// it (with the chosen type's suffix), import through the adding rules with each row given to
// the drawing it names by what the file is, the spreadsheet guard's one question, the
// Japanese messages, and restore of the selected row with its question.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "memo/memo_table.h"
#include "memo/table_menu_commands.h"
#include "platform/native_path.h"
#include "tests/memo/memo_files_fixture.h"

namespace tav1::test {
namespace {

namespace fs = std::filesystem;

class RecordingTableServices : public TableMenuServices {
 public:
  std::optional<ExportChoice> ChooseExportPath(const std::string& initialFolder) override {
    folders.push_back(initialFolder);
    if (exportPath.empty()) return std::nullopt;
    return ExportChoice{exportPath, TableFileType::csv};
  }
  std::string ChooseTablePath(const std::string& initialFolder) override {
    folders.push_back(initialFolder);
    return tablePath;
  }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::string exportPath;
  std::string tablePath;
  std::deque<bool> answers;  // none left: no
  std::vector<std::string> folders;
  std::vector<std::string> questions;
};

class TableMenuCommandsTest : public MemoFilesTest {
 protected:
  // Drawings d0.jww, d1.jww, ... with line 1 `lines[k]` and line 2 "two", in the table.
  void AddDrawings(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (size_t k = 0; k < lines.size(); ++k) {
      names.push_back("d" + std::to_string(k) + ".jww");
      MakeDrawing(names.back(), lines[k] + "\r\ntwo");
    }
    Choose(names);
    ASSERT_EQ(doc.entries.size(), lines.size());
  }

  std::string WriteTable(const std::string& name, const std::string& text) {
    TempDir::WriteBytes(dir.PathOf(name), text);
    services.tablePath = dir.PathOf(name);
    return services.tablePath;
  }

  RecordingTableServices services;
  TableMenuCommands menu{commands, window, services};
};

TEST_F(TableMenuCommandsTest, ExportWritesTheTableAsShowCsvDoesWithTheChosenTypesSuffix) {
  AddDrawings({"one", "001"});
  doc.entries[1].line1 = SjisText("\x90\x7D\x96\xCA, \"B\"");  // 図面, "B": an edit is exported as shown
  const std::string expected = std::string(kUtf8Bom) + "path,line1,line2\r\n" + dir.PathOf("d0.jww") +
                               ",one,two\r\n" + dir.PathOf("d1.jww") + ",\"図面, \"\"B\"\"\",two\r\n";

  services.exportPath = dir.PathOf("一覧");
  menu.Export();
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("一覧.csv")), expected);
  EXPECT_FALSE(fs::exists(platform::NativePath(dir.PathOf("一覧"))));
  // Made as the user's other programs make files, not private as a drawing's new version is
  // until it takes the drawing's identity.
  TempDir::WriteBytes(dir.PathOf("reference.txt"), "");
  EXPECT_EQ(fs::status(platform::NativePath(dir.PathOf("一覧.csv"))).permissions(),
            fs::status(platform::NativePath(dir.PathOf("reference.txt"))).permissions());
  EXPECT_EQ(services.folders, std::vector<std::string>{dir.Folder()});
  EXPECT_TRUE(services.questions.empty());

  // The name with its suffix is taken as given; a name that gains it and exists is asked for.
  services.exportPath = dir.PathOf("Upper.CSV");
  menu.Export();
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Upper.CSV")), expected);
  TempDir::WriteBytes(dir.PathOf("一覧.csv"), "keep");
  services.exportPath = dir.PathOf("一覧");
  menu.Export();
  ASSERT_EQ(services.questions.size(), 1u);
  EXPECT_NE(services.questions[0].find(dir.PathOf("一覧.csv") + " は既にあります"), std::string::npos);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("一覧.csv")), "keep");
  services.answers = {true};
  menu.Export();
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("一覧.csv")), expected);
  EXPECT_TRUE(window.messages.empty());
  // Nothing is left beside it.
  for (const auto& entry : fs::directory_iterator(dir.Folder())) {
    EXPECT_EQ(entry.path().string().find(".tav1-"), std::string::npos) << entry.path();
  }

  // A folder that cannot be written: told in Japanese with the system's words.
  services.exportPath = dir.PathOf("none/table.csv");
  menu.Export();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], "表を書き出せませんでした: " + dir.PathOf("none/table.csv") +
                                    "\n" + "ファイルまたはフォルダがありません");
}

TEST_F(TableMenuCommandsTest, ImportGivesEachRowToItsDrawingByWhatTheFileIs) {
  AddDrawings({"one", "A-1"});
  MakeDrawing("d2.jww", "new\r\ntwo");
#ifndef _WIN32
  // The table names d0.jww by a second name: it is the table's row all the same.
  fs::create_hard_link(dir.PathOf("d0.jww"), dir.PathOf("alias.jww"));
#else
  fs::copy_file(dir.PathOf("d0.jww"), dir.PathOf("alias.jww"));
#endif
  fs::create_directories(dir.PathOf("tables"));
  // Relative paths from the table's folder; an unread column is told once.
  WriteTable("tables/t.csv",
             "path,line1,memo\r\n../alias.jww,uno,x\r\n../d1.jww,A-2,y\r\n../d2.jww,new,z\r\n");
  menu.Import();

#ifndef _WIN32
  ASSERT_EQ(doc.entries.size(), 3u);
  EXPECT_EQ(doc.entries[0].line1, SjisText("uno"));
  EXPECT_EQ(MarksText(doc.entries[0]), "■□");
#endif
  EXPECT_EQ(doc.entries[1].line1, SjisText("A-2"));
  EXPECT_EQ(MarksText(doc.entries[1]), "■□");
  EXPECT_EQ(doc.entries.back().fileName, DrawingPath("d2.jww"));
  EXPECT_EQ(MarksText(doc.entries.back()), "□□");  // the same line: no mark
  EXPECT_EQ(services.folders, std::vector<std::string>{dir.Folder()});
  ASSERT_GE(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], "表の次の列は読みません: memo\n(読むのは path、line1、line2 の列です)");
}

TEST_F(TableMenuCommandsTest, ValuesASpreadsheetReformattedAreListedInOneQuestion) {
  AddDrawings({"001", "1-2", "A-1"});
  const std::string table = "path,line1\r\nd0.jww,1\r\nd1.jww,Jan 02\r\nd2.jww,A-2\r\n";
  WriteTable("t.csv", table);

  menu.Import();  // answered no
  ASSERT_EQ(services.questions.size(), 1u);
  const std::string& question = services.questions[0];
  EXPECT_NE(question.find("次の 2 行の値は、表計算ソフトが書き換えたように見えます"), std::string::npos);
  EXPECT_NE(question.find("2 行目 d0.jww: 1行目「001」→「1」(先頭の0が消えています)\n"),
            std::string::npos)
      << question;
  EXPECT_NE(question.find("3 行目 d1.jww: 1行目「1-2」→「Jan 02」(日付に変わっています)\n"),
            std::string::npos)
      << question;
  EXPECT_EQ(question.find("d2.jww"), std::string::npos);
  EXPECT_EQ(doc.entries[0].line1, SjisText("001"));
  EXPECT_EQ(MarksText(doc.entries[0]), "□□");
  EXPECT_EQ(doc.entries[2].line1, SjisText("A-2"));  // the other rows go on
  EXPECT_EQ(MarksText(doc.entries[2]), "■□");

  services.answers = {true};
  menu.Import();
  EXPECT_EQ(doc.entries[0].line1, SjisText("1"));
  EXPECT_EQ(doc.entries[1].line1, SjisText("Jan 02"));
  EXPECT_EQ(MarksText(doc.entries[1]), "■□");
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(TableMenuCommandsTest, TablesThatCannotBeReadAreToldInJapaneseAndChangeNothing) {
  AddDrawings({"one"});
  const std::string failure = "表を読み込めません: ";
  struct Case {
    std::string text;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"path,line1\r\nd0.jww,\"two\r\nlines\"\r\n", "2 行目: line1 に改行があります"},
      {"path,line1\r\nd0.jww,x\r\nd0.jww,y\r\n", "3 行目: 2 行目と同じ図面です"},
      {"path,line1\r\nd0.jww,😀\r\n", "2 行目: line1 に Shift_JIS で表せない文字「😀」があります"},
      {"PK\x03\x04 xl/workbook.xml", "このファイルは Excel ブックです"},
      {"{\"path\": \"d0.jww\"}", "JSON が配列ではありません"},
      {"line1\r\nx\r\n", "1 行目: path の列がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window.messages.clear();
    const std::string path = WriteTable("t.csv", c.text);
    menu.Import();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].rfind(failure + path + "\n" + c.told, 0), 0u) << window.messages[0];
    EXPECT_EQ(doc.entries[0].line1, SjisText("one"));
    EXPECT_EQ(MarksText(doc.entries[0]), "□□");
  }
  window.messages.clear();
  services.tablePath = dir.PathOf("none.csv");
  menu.Import();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            failure + dir.PathOf("none.csv") + "\n" + "ファイルまたはフォルダがありません");
}

TEST_F(TableMenuCommandsTest, RestoreAsksSayingAPendingEditIsDroppedAndReloadsTheRow) {
  AddDrawings({"one", "uno"});
  fs::create_directories(dir.PathOf("Bak"));
  const std::string backup = MakeDrawing("Bak/d1.jww", "old\r\nlines");
  const std::string backupBytes = TempDir::ReadBytes(backup);
  const std::string drawingBytes = Bytes("d1.jww");

  window.selectedRow = 1;
  menu.RestoreSelected();  // answered no
  ASSERT_EQ(services.questions.size(), 1u);
  EXPECT_EQ(services.questions[0],
            "d1.jww を Bak のファイルと入れ替えて元に戻しますか?\n"
            "今の内容は Bak に移ります(もう一度戻すと今の内容に戻ります)。");
  EXPECT_EQ(Bytes("d1.jww"), drawingBytes);

  doc.entries[1].line2 = SjisText("edited");
  doc.entries[1].mark2 = Mark::changed;
  services.answers = {true};
  window.selectedRow = 1;
  menu.RestoreSelected();
  ASSERT_EQ(services.questions.size(), 2u);
  EXPECT_NE(services.questions[1].find("\nこの行の「実　行」していない変更(■)は捨てられます。"),
            std::string::npos);
  EXPECT_EQ(Bytes("d1.jww"), backupBytes);
  EXPECT_EQ(TempDir::ReadBytes(backup), drawingBytes);
  EXPECT_EQ(doc.entries[1].line1, SjisText("old"));
  EXPECT_EQ(doc.entries[1].line2, SjisText("lines"));
  EXPECT_EQ(MarksText(doc.entries[1]), "□□");
  EXPECT_TRUE(window.messages.empty());

  // No backup: told, nothing changed; no row selected: asked to choose one.
  services.answers = {true};
  window.selectedRow = 0;
  menu.RestoreSelected();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], "d0.jww を元に戻せません: Bak にコピーがありません\n(" +
                                    dir.PathOf("Bak/d0.jww") + ")");
  window.selectedRow = -1;
  menu.RestoreSelected();
  EXPECT_EQ(window.messages.back(), "ファイルを選択してください");
}

}  // namespace
}  // namespace tav1::test
