// The context menu of the file list and the grid: its three entries reached by the right
// button and the menu key, export of the table as show --csv writes it, import of a CSV or
// JSON table through the adding rules, and restore of the selected row's drawing from Bak.
#include <QContextMenuEvent>
#include <QMenu>
#include <filesystem>

#include "app/table_menu.h"
#include "memo/memo_table.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

class TableMenuTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Menu().SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
      shownMenus.emplace_back();
      QAction* chosen = nullptr;
      for (QAction* action : menu.actions()) {
        shownMenus.back().push_back(action->text());
        if (action->text() == choice && action->isEnabled()) chosen = action;
      }
      return chosen;
    });
    Menu().SetConfirmer([this](const QString& question) {
      questions.push_back(question);
      return answer;
    });
  }

  TableMenu& Menu() const { return View().Menu(); }

  // Opens the menu on `widget` at `position`, as the right button or the menu key does, and
  // picks the entry `text` (none when empty).
  void OpenMenu(QWidget* widget, const QPoint& position, QContextMenuEvent::Reason reason,
                const QString& text) {
    choice = text;
    QContextMenuEvent event(reason, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &event);
  }
  void OpenListMenu(int row, const QString& text) {
    const QRect rect = FileList()->visualItemRect(FileList()->item(row));
    OpenMenu(FileList()->viewport(), rect.center(), QContextMenuEvent::Mouse, text);
  }

  QString choice;
  bool answer = true;
  std::vector<QStringList> shownMenus;
  std::vector<QString> questions;
};

TEST_F(TableMenuTest, RightButtonAndMenuKeyOfferTheThreeEntriesOnListAndGrid) {
  AddNumberedDrawings(3);
  const QStringList entries = {TableMenu::ExportText(), TableMenu::ImportText(),
                               TableMenu::RestoreText()};

  OpenListMenu(2, {});
  OpenMenu(FileList(), {1, 1}, QContextMenuEvent::Keyboard, {});
  OpenMenu(Line2(1), {2, 2}, QContextMenuEvent::Keyboard, {});
  ASSERT_EQ(shownMenus.size(), 3u);
  EXPECT_EQ(shownMenus[0], entries);
  EXPECT_EQ(shownMenus[1], entries);
  // A line field keeps its editing entries (undo, cut, copy, paste, ...) above them.
  EXPECT_GT(shownMenus[2].size(), entries.size() + 1);
  EXPECT_EQ(shownMenus[2].mid(shownMenus[2].size() - 3), entries);

  // The right button selects the row under it; the menu on a field selects the field's row.
  OpenListMenu(2, {});
  EXPECT_EQ(View().SelectedGridRow(), 2);
  OpenMenu(Line1(0), {2, 2}, QContextMenuEvent::Mouse, {});
  EXPECT_EQ(View().SelectedGridRow(), 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(TableMenuTest, ExportWritesTheTableAsShowCsvDoes) {
  AddNumberedDrawings(2);
  Entries()[1].line1 = Sjis("図面, \"B\"");  // an edit not yet executed is exported as shown
  const std::string csv = dir.PathOf("table.csv");
  std::vector<QString> folders;
  Menu().SetSavePathChooser([&](const QString& folder) {
    folders.push_back(folder);
    return QString::fromUtf8(csv);
  });

  OpenListMenu(0, TableMenu::ExportText());

  EXPECT_EQ(TempDir::ReadBytes(csv), std::string(kUtf8Bom) + "path,line1,line2\r\n" +
                                         dir.PathOf("d00.jww") + ",one 00,two 00\r\n" +
                                         dir.PathOf("d01.jww") +
                                         ",\"図面, \"\"B\"\"\",two 01\r\n");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(TableMenuTest, ExportGivesTheNameTheChosenTypesSuffix) {
  AddNumberedDrawings(1);
  Menu().SetSavePathChooser([&](const QString&) { return QString::fromUtf8(dir.PathOf("一覧")); });
  OpenListMenu(0, TableMenu::ExportText());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("一覧.csv")),
            std::string(kUtf8Bom) + "path,line1,line2\r\n" + dir.PathOf("d00.jww") +
                ",one 00,two 00\r\n");
  EXPECT_TRUE(messages.empty());
}

TEST_F(TableMenuTest, ReformattedValuesAreAskedAboutOnceAndRestoreNamesThePendingEdit) {
  AddNumberedDrawings(2);
  Entries()[0].line1 = Sjis("001");
  const std::string table = dir.PathOf("table.csv");
  TempDir::WriteBytes(table, "path,line1\r\nd00.jww,1\r\nd01.jww,edited\r\n");
  Menu().SetTablePathChooser([&](const QString&) { return QString::fromUtf8(table); });

  answer = false;
  OpenListMenu(0, TableMenu::ImportText());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].indexOf(QString::fromUtf8("1行目「001」→「1」(先頭の0が消えています)")), -1)
      << questions[0].toStdString();
  EXPECT_EQ(Entries()[0].line1, Sjis("001"));
  EXPECT_EQ(Line1(1)->text(), QStringLiteral("edited"));
  EXPECT_EQ(Marks(1)->text(), QString::fromUtf8("■□"));

  // Restoring the edited row says that its edit is dropped.
  OpenListMenu(1, TableMenu::RestoreText());
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[1].indexOf(QString::fromUtf8("「実　行」していない変更(■)は捨てられます")), -1);
  EXPECT_EQ(Entries()[1].line1, SjisText("edited"));
}

TEST_F(TableMenuTest, ImportAddsRowsByTheAddingRulesAndMarksTheLinesThatDiffer) {
  AddNumberedDrawings(1);  // d00.jww already in the table
  MakeDrawing("d01.jww", "one 01\r\ntwo 01");
  MakeDrawing("d02.jww", "one 02\r\ntwo 02");
  std::filesystem::create_directories(dir.PathOf("other"));
  MakeDrawing("other/x.jww", "x\r\ny");
  // Shift_JIS, as a spreadsheet on Windows saves CSV; relative paths from the table's folder.
  const std::string table = dir.PathOf("table.csv");
  TempDir::WriteBytes(table, "line2,path\r\n" + Sjis("二行目").Bytes() + ",d00.jww\r\n" +
                                 ",d01.jww\r\n" + "two 02," + dir.PathOf("d02.jww") + "\r\n");
  Menu().SetTablePathChooser([&](const QString&) { return QString::fromUtf8(table); });

  OpenListMenu(0, TableMenu::ImportText());

  ASSERT_EQ(Entries().size(), 3u);
  EXPECT_EQ(Entries()[0].line2, Sjis("二行目"));
  EXPECT_EQ(MarksText(Entries()[0]), "□■");
  EXPECT_EQ(Entries()[1].fileName, DrawingPath("d01.jww"));
  EXPECT_EQ(Entries()[1].line2, SjisText());
  EXPECT_EQ(MarksText(Entries()[1]), "□■");
  EXPECT_EQ(Entries()[2].line2, SjisText("two 02"));  // the same line: no mark
  EXPECT_EQ(MarksText(Entries()[2]), "□□");
  EXPECT_EQ(Marks(0)->text(), QString::fromUtf8("□■"));
  EXPECT_TRUE(messages.empty());

  // A drawing of another folder: the adding rule's message, and it stays out.
  TempDir::WriteBytes(table, "[{\"path\": \"other/x.jww\", \"line1\": \"z\"}]");
  OpenListMenu(0, TableMenu::ImportText());
  EXPECT_EQ(Entries().size(), 3u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "別のフォルダは追加できません!");

  // A table with a fault changes nothing and names the row.
  messages.clear();
  TempDir::WriteBytes(table, "path,line1\r\nd02.jww,ok\r\nd01.jww,\"two\nlines\"\r\n");
  OpenListMenu(0, TableMenu::ImportText());
  EXPECT_EQ(Entries()[2].line1, SjisText("one 02"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("3 行目"), std::string::npos) << messages[0];
}

TEST_F(TableMenuTest, RestoreExchangesTheSelectedDrawingWithItsBackupAfterAQuestion) {
  AddNumberedDrawings(2);
  std::filesystem::create_directories(dir.PathOf("Bak"));
  const std::string backup = MakeDrawing("Bak/d01.jww", "old\r\nlines");
  const std::string backupBytes = TempDir::ReadBytes(backup);
  const std::string drawingBytes = TempDir::ReadBytes(dir.PathOf("d01.jww"));

  answer = false;
  OpenListMenu(1, TableMenu::RestoreText());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].indexOf("d01.jww"), -1);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("d01.jww")), drawingBytes);

  answer = true;
  OpenListMenu(1, TableMenu::RestoreText());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("d01.jww")), backupBytes);
  EXPECT_EQ(TempDir::ReadBytes(backup), drawingBytes);
  EXPECT_EQ(Entries()[1].line1, SjisText("old"));
  EXPECT_EQ(Line1(1)->text(), "old");
  EXPECT_TRUE(messages.empty());

  // Restored twice, the drawing is back as it was.
  OpenListMenu(1, TableMenu::RestoreText());
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("d01.jww")), drawingBytes);
  EXPECT_EQ(Line1(1)->text(), "one 01");

  // No backup: told, nothing changed.
  OpenListMenu(0, TableMenu::RestoreText());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("d00.jww"), std::string::npos);
}

TEST_F(TableMenuTest, LineFieldsTakeTheInputMethodsCharactersInTheCodePagesForm) {
  AddNumberedDrawings(1);
  Line1(0)->setFocus();
  Line1(0)->selectAll();
  TypeText(Line1(0), QString::fromUtf8("A〜B−C"));
  EXPECT_EQ(Line1(0)->text(), QString::fromUtf8("A～B－C"));
  EXPECT_EQ(Entries()[0].line1, Sjis("A～B－C"));
}

}  // namespace
}  // namespace tav1::test
