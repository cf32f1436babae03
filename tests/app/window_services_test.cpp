// What the form offers the table commands beyond the grid: the message box and the file
// chooser as the user sees them, the progress window of long commands, and dropped files.
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <filesystem>

#include "app/progress_display.h"
#include "app/standard_dialogs.h"
#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

TEST(StandardDialogsTest, TheMessageBoxIsCaptionedTav1WithAWarningAndOneOkButton) {
  const std::unique_ptr<QMessageBox> box =
      MakeMessageBox(nullptr, FromSjis(std::string(kMsgChooseFiles)));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Tav1"));
  EXPECT_EQ(box->text().toStdString(), "ファイルを選択してください");
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(StandardDialogsTest, TheFileChooserOpensSeveralJwwFilesOfAnyCaseInTheTablesFolder) {
  TempDir dir;
  for (const char* name : {"A.JWW", "b.jww", "c.Jww", "d.txt", "e.jww.bak"}) {
    TempDir::WriteBytes(dir.PathOf(name), "x");
  }
  const std::unique_ptr<QFileDialog> dialog =
      MakeDrawingFileDialog(nullptr, QString::fromUtf8(dir.Folder()));

  EXPECT_EQ(dialog->windowTitle().toStdString(), "ﾌｧｲﾙを選択してください");
  EXPECT_EQ(dialog->nameFilters(), QStringList{QString::fromUtf8("JWW ﾌｧｲﾙ(*.jww)")});
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(QDir(dialog->directory().absolutePath() + "/").absolutePath(),
            QDir(QString::fromUtf8(dir.Folder())).absolutePath());

  // The files the dialog lists under its filter and entry flags.
  const QStringList listed = QDir(QString::fromUtf8(dir.Folder()), QStringLiteral("*.jww"),
                                  QDir::Name | QDir::IgnoreCase, dialog->filter())
                                 .entryList(QDir::Files);
  EXPECT_EQ(listed, (QStringList{"A.JWW", "b.jww", "c.Jww"}));
}

TEST(ProgressDisplayTest, NamesTheFileInProgressAndStopsOnceCancelled) {
  QWidget parent;
  ProgressDisplay progress(&parent);
  EXPECT_EQ(progress.Dialog(), nullptr);

  EXPECT_TRUE(progress.Report(0, 3, QStringLiteral("/data/a.jww")));
  QProgressDialog* dialog = progress.Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(), QStringLiteral("/data/a.jww"));
  EXPECT_EQ(dialog->maximum(), 3);
  EXPECT_EQ(dialog->minimumDuration(), ProgressDisplay::kShowAfterMilliseconds);
  EXPECT_TRUE(dialog->isModal());

  EXPECT_TRUE(progress.Report(1, 3, QStringLiteral("/data/b.jww")));
  EXPECT_EQ(dialog->value(), 1);
  EXPECT_EQ(dialog->labelText(), QStringLiteral("/data/b.jww"));

  dialog->cancel();
  EXPECT_FALSE(progress.Report(2, 3, QStringLiteral("/data/c.jww")));

  progress.Finish();
  EXPECT_EQ(progress.Dialog(), nullptr);
  EXPECT_TRUE(progress.Report(0, 1, QStringLiteral("/data/d.jww"))) << "a new command starts anew";
}

TEST_F(FormTest, CommandsReportTheirProgressAndCloseTheWindowWhenDone) {
  std::vector<QString> labels;
  // The chooser runs before the first file: it sees no progress window yet.
  View().SetFileChooser([&](const std::string&) {
    EXPECT_EQ(View().ProgressDialog(), nullptr);
    return std::vector<std::string>{MakeDrawing("a.jww", "1"), MakeDrawing("b.jww", "2")};
  });
  View().SetMessagePresenter([&](const std::string&) {
    labels.push_back(View().ProgressDialog() != nullptr ? View().ProgressDialog()->labelText()
                                                        : QString());
  });
  Click(control_id::kAddFiles);
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(View().ProgressDialog(), nullptr);

  // A message shown in the middle of an add comes while the window names that file.
  View().SetFileChooser([&](const std::string&) {
    TempDir::WriteBytes(dir.PathOf("bad.jww"), "not a drawing");
    return std::vector<std::string>{dir.PathOf("bad.jww")};
  });
  Click(control_id::kAddFiles);
  EXPECT_EQ(labels, std::vector<QString>{QString::fromUtf8(dir.PathOf("bad.jww"))});
  EXPECT_EQ(View().ProgressDialog(), nullptr);
}

// Drops a list of files on the main window, as a file manager would.
void DropFiles(QWidget& window, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromUtf8(path));
  data.setUrls(urls);
  const QPointF at(window.width() / 2.0, window.height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
}

TEST_F(FormTest, DroppedJwwFilesAreAddedWithTheSameRulesAndMessages) {
  TempDir::WriteBytes(dir.PathOf("notes.txt"), "text");
  DropFiles(app.MainFrame(), {MakeDrawing("b.JWW", "B1\r\nB2"), dir.PathOf("notes.txt"),
                              MakeDrawing("a.jww", "A1")});
  std::vector<std::string> names;
  for (const MemoEntry& row : Entries()) names.push_back(row.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"a.jww", "b.JWW"}));
  EXPECT_EQ(Line1(1)->text(), QStringLiteral("B1"));
  EXPECT_EQ(Folder()->text().toStdString(), dir.Folder());
  EXPECT_TRUE(messages.empty());

  std::filesystem::create_directory(dir.PathOf("elsewhere"));
  DropFiles(app.MainFrame(), {MakeDrawing("elsewhere/c.jww", "C")});
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMsgOtherFolder)});
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(FormTest, ADropWithoutJwwFilesIsRefused) {
  TempDir::WriteBytes(dir.PathOf("notes.txt"), "text");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromUtf8(dir.PathOf("notes.txt"))),
                QUrl(QStringLiteral("https://example.invalid/a.jww"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.MainFrame(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_TRUE(CMainFrame::DroppedDrawings(data).empty());
}

}  // namespace
}  // namespace tav1::test
