// The window takes a line whose text is the drawing's own as no change, whatever code its
// characters are stored under: an imported table with the same text marks nothing, and a
// line typed again with its own text is written back with the drawing's bytes.
#include <QContextMenuEvent>
#include <QMenu>

#include <filesystem>

#include "app/table_menu.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

// 髙 and 﨑 as NEC-selected IBM extensions (EE E0, ED 95), ∵ and Ⅰ as IBM extensions
// (FA 5B, FA 4A); typed or read from a table, the encoder writes FB FC, FA B1, 81 E6, 87 54.
const std::string kMemo = "\xEE\xE0\xED\x95\r\n\xFA\x5B\xFA\x4A";

TEST_F(FormTest, AnImportedTableWithTheDrawingsOwnTextMarksNothing) {
  const std::string path = MakeDrawing("nec.jww", kMemo);
  const std::string before = TempDir::ReadBytes(path);
  Choose({path});
  const std::string table = dir.PathOf("table.csv");
  TempDir::WriteBytes(table, "path,line1,line2\r\nnec.jww,髙﨑,∵Ⅰ\r\n");
  View().Menu().SetTablePathChooser([&](const QString&) { return QString::fromUtf8(table); });
  View().Menu().SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->text() == TableMenu::ImportText()) return action;
    }
    return nullptr;
  });

  QContextMenuEvent event(QContextMenuEvent::Keyboard, {1, 1},
                          FileList()->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(FileList(), &event);

  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(MarksText(Entries()[0]), "□□");
  EXPECT_EQ(Entries()[0].line1, SjisText("\xEE\xE0\xED\x95"));  // the drawing's own bytes
  Click(control_id::kExecute);
  EXPECT_EQ(TempDir::ReadBytes(path), before);
  EXPECT_TRUE(messages.empty());
}

TEST_F(FormTest, ALineTypedAgainWithItsOwnTextKeepsTheDrawingsBytes) {
  const std::string path = MakeDrawing("nec.jww", kMemo);
  const std::string before = TempDir::ReadBytes(path);
  Choose({path});

  Line1(0)->selectAll();
  TypeText(Line1(0), QString::fromUtf8("髙﨑"));
  ASSERT_EQ(Marks(0)->text().toStdString(), "■□");  // an edit is an edit
  ASSERT_EQ(Entries()[0].line1, SjisText("\xFB\xFC\xFA\xB1"));
  Click(control_id::kExecute);

  // Under the folder's lock the drawing is found to hold these lines already: nothing is
  // written, and its one backup is not spent on it.
  EXPECT_EQ(MemoOnDisk(path), kMemo);
  EXPECT_EQ(TempDir::ReadBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/nec.jww")));
  EXPECT_EQ(Marks(0)->text().toStdString(), "□□");
}

}  // namespace
}  // namespace tav1::test
