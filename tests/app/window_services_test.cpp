// What the form offers the table commands beyond the grid: the message box and the file
// chooser as the user sees them, the progress window of long commands, and dropped files.
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/progress_display.h"
#include "app/standard_dialogs.h"
#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

// Checks the parts of the window that lie around the table, in two ways. The plain tests build a
// dialog or a ProgressDisplay directly and question it without running a command. The FormTest
// cases run whole commands on the form and judge them by the rows, the recorded messages and the
// files on disk. A command returns only when it is finished, so MessageAnswerer and CancelClicker
// play the user from a timer that ticks while the command handles events. Such a helper must
// therefore exist before the command starts.
TEST(StandardDialogsTest, TheMessageBoxIsCaptionedTav1WithAWarningAndOneOkButton) {
  const std::unique_ptr<QMessageBox> box =
      MakeMessageBox(nullptr, QString::fromUtf8(kMsgChooseFiles));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Tav1"));
  EXPECT_EQ(box->text().toStdString(), "ファイルを選択してください");
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(StandardDialogsTest, TheFileChooserOpensSeveralJwwFilesOfAnyCaseInTheTablesFolder) {
  TempDir dir;
  // Three spellings of the suffix, one foreign suffix and one name where .jww is not at the end:
  // the listing below must give exactly the first three.
  for (const char* name : {"A.JWW", "b.jww", "c.Jww", "d.txt", "e.jww.bak"}) {
    TempDir::WriteBytes(dir.PathOf(name), "x");
  }
  const std::unique_ptr<QFileDialog> dialog =
      MakeDrawingFileDialog(nullptr, QString::fromUtf8(dir.Folder()));

  EXPECT_EQ(dialog->windowTitle().toStdString(), "ﾌｧｲﾙを選択してください");
  EXPECT_EQ(dialog->nameFilters(), QStringList{QString::fromUtf8("JWW ﾌｧｲﾙ(*.jww)")});
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  // Both sides pass through QDir, so a trailing slash on either path makes no difference.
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
  // The constructor makes no window; the first Report does.
  EXPECT_EQ(progress.Dialog(), nullptr);

  // The arguments are files done, files in total and the file now in progress; true means the
  // command may go on.
  EXPECT_TRUE(progress.Report(0, 3, QStringLiteral("/data/a.jww")));
  QProgressDialog* dialog = progress.Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(), QStringLiteral("/data/a.jww"));
  EXPECT_EQ(dialog->maximum(), 3);
  EXPECT_EQ(dialog->minimumDuration(), ProgressDisplay::kShowAfterMilliseconds);
  EXPECT_TRUE(dialog->isModal());

  EXPECT_TRUE(progress.Report(1, 3, QStringLiteral("/data/b.jww")));
  // Read through the pointer taken after the first Report, so this also shows that one dialog is
  // updated, not replaced.
  EXPECT_EQ(dialog->value(), 1);
  EXPECT_EQ(dialog->labelText(), QStringLiteral("/data/b.jww"));

  dialog->cancel();
  // The cancel is not signalled to the command; it learns of it from the result of its next
  // Report.
  EXPECT_FALSE(progress.Report(2, 3, QStringLiteral("/data/c.jww")));

  // Finish gives up the dialog and forgets the cancel, so `dialog` must not be used from here on.
  progress.Finish();
  EXPECT_EQ(progress.Dialog(), nullptr);
  EXPECT_TRUE(progress.Report(0, 1, QStringLiteral("/data/d.jww"))) << "a new command starts anew";
}

TEST(StandardDialogsTest, TheFileChooserLeavesOutFoldersChosenWithFilesAndOpensAFolderAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("Bak"));
  for (const char* name : {"a.jww", "b.jww"}) TempDir::WriteBytes(dir.PathOf(name), "x");
  const QString folder = QString::fromUtf8(dir.Folder());

  // Selecting all names of the folder puts the Bak folder among the files.
  std::unique_ptr<DrawingFileDialog> dialog = MakeDrawingFileDialog(nullptr, folder);
  // This is the object name inside Qt's own widget dialog. A native dialog of the platform has no
  // such child, and the lookup would give null.
  auto* names = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(names, nullptr);
  // Several names are typed as Qt's file dialog reads them: each in quotes, with spaces between.
  names->setText(QStringLiteral("\"Bak\" \"a.jww\" \"b.jww\""));
  dialog->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->ChosenFiles(),
            (QStringList{QString::fromUtf8(dir.PathOf("a.jww")),
                         QString::fromUtf8(dir.PathOf("b.jww"))}));

  // A folder alone is opened, and nothing is chosen yet.
  dialog = MakeDrawingFileDialog(nullptr, folder);
  // The assignment above destroyed the first dialog together with its name field, so the field has
  // to be looked up again.
  names = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  names->setText(QStringLiteral("Bak"));
  dialog->accept();
  // Here accept() only moved the dialog into the folder, as the next check shows, and left it open
  // for a choice.
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(QDir(dialog->directory()).absolutePath(),
            QDir(QString::fromUtf8(dir.PathOf("Bak"))).absolutePath());
}

TEST_F(FormTest, QtsOwnDialogsSpeakJapaneseWhateverTheSystemsLanguage) {
  ASSERT_NE(app.Translator(), nullptr)
      << "qtbase_ja.qm (qt6-translations-l10n) in "
      << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  // Asked through the application, so the translator must be installed and not just loaded;
  // without a translation this call returns the source text "Cancel".
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "キャンセル");

  const std::unique_ptr<DrawingFileDialog> dialog = MakeDrawingFileDialog(nullptr, QString());
  auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
  auto* fileName = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  ASSERT_NE(lookIn, nullptr);
  ASSERT_NE(fileName, nullptr);
  EXPECT_EQ(lookIn->text().toStdString(), "アドレス:");
  // The & marks N as the shortcut key and is part of the translated text.
  EXPECT_EQ(fileName->text().toStdString(), "ファイル名(&N):");
}

TEST(ProgressDisplayTest, StaysHiddenWhileAMessageIsOpenAndOnlyItsButtonCancels) {
  QWidget parent;
  ProgressDisplay progress(&parent);
  // With 0 the window is due at the first Report; otherwise the test would have to wait for
  // kShowAfterMilliseconds.
  progress.SetShowAfter(0);
  ASSERT_TRUE(progress.Report(0, 4, QStringLiteral("/data/a.jww")));
  QProgressDialog* dialog = progress.Dialog();
  EXPECT_TRUE(dialog->isVisible()) << "due at once";

  {
    // The scope object hides the window when it is made and keeps it hidden until the block ends.
    const ProgressDisplay::MessageScope message(progress);
    EXPECT_FALSE(dialog->isVisible());
    // Progress goes on being reported under an open message: the result is still true, only the
    // showing is held back.
    EXPECT_TRUE(progress.Report(1, 4, QStringLiteral("/data/b.jww")));
    EXPECT_FALSE(dialog->isVisible());
    // Qt's own timer of the dialog runs out while the message is open: still hidden.
    QTest::qWait(ProgressDisplay::kShowAfterMilliseconds + 200);
    EXPECT_FALSE(dialog->isVisible());
  }
  // The scope has ended, so this Report may show the window again.
  EXPECT_TRUE(progress.Report(2, 4, QStringLiteral("/data/c.jww")));
  EXPECT_TRUE(dialog->isVisible()) << "back at the next file";

  // A plain QProgressDialog cancels on Escape, and Enter or Space can press its button. None may
  // do so here, or a key meant for a message box could stop the command.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
    QTest::keyClick(dialog, key);
    EXPECT_FALSE(dialog->wasCanceled()) << key;
  }
  EXPECT_TRUE(progress.Report(3, 4, QStringLiteral("/data/d.jww")));

  QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
  // The same step as before the click, 3 of 4, now gives false: only the click made the
  // difference.
  EXPECT_FALSE(progress.Report(3, 4, QStringLiteral("/data/d.jww")));
  EXPECT_FALSE(dialog->isVisible());
}

// What the user saw when a message box opened, and the Enter that answered it.
struct AnsweredMessage {
  std::string text;
  bool active = false;           // the message box was the active window
  bool progressShown = false;    // a progress window was on the screen
};

// Answers every message box that opens with Enter, pressed where the keyboard is, and notes
// what the user saw. Also notes whether a progress window showed before the first message.
class MessageAnswerer {
 public:
  explicit MessageAnswerer(const CTav1View& view) : m_view(view) {
    // An interval of 0 fires on each pass of the event loop, including the loop a message box runs
    // while the command waits for its answer.
    m_timer.setInterval(0);
    // The lambda holds `this`. That is sound because the connection ends with m_timer, a member of
    // the same object.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
  }

  std::vector<AnsweredMessage> answered;
  bool progressBeforeMessage = false;

 private:
  void Look() {
    // Fetched anew on each tick, because the window comes and goes with the command and may be
    // null.
    const QProgressDialog* progress = m_view.ProgressDialog();
    const bool progressShown = progress != nullptr && progress->isVisible();
    // Noted only until the first answer; a window that comes back afterwards says nothing about
    // the time before the message.
    if (answered.empty() && progressShown) progressBeforeMessage = true;
    // The progress window is modal too, so the active modal widget may be that one; the cast then
    // gives null and the tick does nothing.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // The window system activates a new window a moment after it shows.
    if (QApplication::activeWindow() != box && ++m_waits < 100) return;
    m_waits = 0;
    // Recorded before the key press, which closes the box.
    answered.push_back({box->text().toStdString(), QApplication::activeWindow() == box,
                        progressShown});
    // With no widget given, QTest sends the key to whatever has the keyboard focus, as a real key
    // press would go. The cast selects the widget overload.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  }

  const CTav1View& m_view;
  QTimer m_timer;
  // Ticks spent waiting for the present box to become active; set back to 0 for the next one.
  int m_waits = 0;
};

TEST_F(FormTest, AMessageDuringAnAddComesFirstAndEnterGoesOnWithTheAdd) {
  View().Progress().SetShowAfter(0);  // the progress window is due from the first file
  View().SetMessagePresenter({});     // the real message box
  std::vector<std::string> paths;
  for (int k = 1; k <= 9; ++k) {
    const std::string number = std::to_string(k);
    paths.push_back(MakeDrawing("d" + number + ".jww", "one " + number + "\r\ntwo " + number));
  }
  std::filesystem::resize_file(paths[3], 100);  // d4.jww is damaged

  MessageAnswerer user(View());
  Choose(paths);

  // Nine files with one damaged give exactly one message.
  ASSERT_EQ(user.answered.size(), 1u);
  EXPECT_EQ(user.answered[0].text, "d4.jwwは対象外です");
  EXPECT_TRUE(user.answered[0].active) << "the message has the keyboard";
  EXPECT_FALSE(user.answered[0].progressShown) << "no progress window over the message";
  EXPECT_TRUE(user.progressBeforeMessage);
  std::vector<std::string> names;
  for (const MemoEntry& row : Entries()) names.push_back(row.fileName.Utf8());
  // d5 to d9 are there, so the add went on past the damaged file after Enter.
  EXPECT_EQ(names, (std::vector<std::string>{"d1.jww", "d2.jww", "d3.jww", "d5.jww", "d6.jww",
                                             "d7.jww", "d8.jww", "d9.jww"}));
  EXPECT_EQ(View().ProgressDialog(), nullptr);
}

// Clicks the progress window's cancel button once the window shows `done` files done.
class CancelClicker {
 public:
  CancelClicker(CTav1View& view, int done) : m_view(view), m_done(done) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
  }

 private:
  void Look() {
    const QProgressDialog* progress = m_view.ProgressDialog();
    // The timer keeps running after the click; m_clicked limits the helper to one.
    if (m_clicked || progress == nullptr || !progress->isVisible()) return;
    // The value is the number of finished files. With 2 the click falls while the third file is
    // named and two are done.
    if (progress->value() != m_done) return;
    // Set before the click, so a tick that arrives during the click cannot click again.
    m_clicked = true;
    QTest::mouseClick(m_view.Progress().CancelButton(), Qt::LeftButton);
  }

  CTav1View& m_view;
  int m_done;
  bool m_clicked = false;
  // Declared last and so destroyed first, before the fields that Look reads.
  QTimer m_timer;
};

TEST_F(FormTest, CancelFromTheProgressWindowTellsHowManyFilesWereLeftUndone) {
  View().Progress().SetShowAfter(0);
  std::vector<std::string> paths;
  for (const char* name : {"a.jww", "b.jww", "c.jww", "d.jww", "e.jww"}) {
    paths.push_back(MakeDrawing(name, "%%\r\nx"));
  }
  {
    // The block ends this helper before the next command, which needs one with another count.
    const CancelClicker user(View(), 2);
    Choose(paths);
  }
  ASSERT_EQ(Entries().size(), 2u) << "a and b were added before the cancel";
  ASSERT_EQ(messages.size(), 1u);
  // Five files chosen less the two added leaves 3.
  EXPECT_EQ(messages[0], "中止しました。3 件は追加されていません");
  EXPECT_EQ(View().ProgressDialog(), nullptr);

  messages.clear();
  // Taken before the execute, to show later that not a byte of b changed.
  const std::string bBefore = TempDir::ReadBytes(paths[1]);
  // Numbering changes the rows only; the drawings are written by the execute below, where the %%
  // of a becomes 1.
  Click(control_id::kNumbering);
  {
    const CancelClicker user(View(), 1);
    Click(control_id::kExecute);
  }
  ASSERT_EQ(messages.size(), 1u);
  // Two rows less the one processed leaves 1.
  EXPECT_EQ(messages[0], "中止しました。1 件は処理されていません");
  EXPECT_EQ(MemoOnDisk(paths[0]), "1\r\nx");
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), bBefore) << "b is left as it was";
  // No backup either: the cancel took effect before b was touched at all.
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Bak/b.jww")));
  EXPECT_EQ(Entries()[0].mark1, kDone);
  EXPECT_EQ(Entries()[1].mark1, kChanged) << "b waits for the next run";
}

TEST_F(FormTest, CommandsReportTheirProgressAndCloseTheWindowWhenDone) {
  std::vector<QString> labels;
  // The chooser runs before the first file: it sees no progress window yet.
  View().SetFileChooser([&](const std::string&) {
    EXPECT_EQ(View().ProgressDialog(), nullptr);
    return std::vector<std::string>{MakeDrawing("a.jww", "1"), MakeDrawing("b.jww", "2")};
  });
  // Replaces the fixture's recorder, so each message now leaves the label the progress window had
  // at that moment, or an empty string if there was none.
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
  // One label in all: the first add gave no message, and the second gave its message while the
  // window named bad.jww.
  EXPECT_EQ(labels, std::vector<QString>{QString::fromUtf8(dir.PathOf("bad.jww"))});
  EXPECT_EQ(View().ProgressDialog(), nullptr);
}

// Drops a list of files on the main window, as a file manager would.
void DropFiles(QWidget& window, const std::vector<std::string>& paths) {
  // The events keep only a pointer to the data, so it must outlive both of them.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromUtf8(path));
  data.setUrls(urls);
  const QPointF at(window.width() / 2.0, window.height() / 2.0);
  // A drop follows an accepted enter, so the enter is sent and checked first.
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
  for (const MemoEntry& row : Entries()) names.push_back(row.fileName.Utf8());
  // b.JWW was dropped first but stands second, and notes.txt is left out without a message.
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
  // Neither entry counts: the first is local but no .jww, the second ends in .jww but is not a
  // local file.
  data.setUrls({QUrl::fromLocalFile(QString::fromUtf8(dir.PathOf("notes.txt"))),
                QUrl(QStringLiteral("https://example.invalid/a.jww"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.MainFrame(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_TRUE(CMainFrame::DroppedDrawings(data).empty());
}

}  // namespace
}  // namespace tav1::test
