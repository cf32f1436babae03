// The application and its frame: the start-up state, the layout of the form, closing, and the
// keys that must reach or must not disturb the line fields.
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "app/dialog_units.h"
#include "app/form_font.h"
#include "app/line_field.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

TEST_F(FormTest, StartsWithAnEmptyTableUnderItsCaption) {
  CMainFrame& frame = app.MainFrame();
  EXPECT_EQ(frame.windowTitle().toStdString(), "Tav-Ｆメモ編集");
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(frame.menuWidget(), nullptr);
  EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
  EXPECT_EQ(frame.findChild<QStatusBar*>(), nullptr);
  EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  // The program's own icon, at the sizes of a title bar, a task bar and a large view.
  EXPECT_EQ(frame.windowIcon().availableSizes(),
            (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}));

  ASSERT_EQ(FileList()->count(), 10);
  for (int row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowNumber(row)->text(), QString::number(row + 1));
    EXPECT_EQ(FileList()->item(row)->text(), QString());
    EXPECT_EQ(Line1(row)->text(), QString());
    EXPECT_EQ(Line2(row)->text(), QString());
    EXPECT_EQ(Marks(row)->text(), QString());
  }
  EXPECT_EQ(FileList()->SelectedRow(), -1);
  EXPECT_EQ(StartNumber()->text(), QStringLiteral("1"));
  EXPECT_EQ(Folder()->text(), QString());
  EXPECT_EQ(ScrollBar()->minimum(), 0);
  EXPECT_EQ(ScrollBar()->maximum(), 0);
  EXPECT_EQ(Commands().topIndex, 0);
  EXPECT_EQ(Commands().startNumber, 1);

  // The template's font where it is installed, else IPA Gothic, of the same metrics; 10 pt is
  // 13 px at the test platform's 96 dpi.
  const QFont font = View().font();
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_TRUE(font.family() == QString::fromUtf8("ＭＳ ゴシック") ||
              font.family() == QStringLiteral("MS Gothic") ||
              font.family() == QStringLiteral("IPAGothic"))
      << font.family().toStdString() << ": is fonts-ipafont-gothic installed?";
  EXPECT_EQ(Line1(0)->font(), font);
}

TEST_F(FormTest, ShrinksTheFrameToTheFormAndScrollsTheFormInASmallerFrame) {
  CMainFrame& frame = app.MainFrame();
  const QSize form = View().size();
  EXPECT_GE(frame.size().width(), form.width());
  EXPECT_LE(frame.size().width(), form.width() + 8);
  EXPECT_LE(frame.size().height(), form.height() + 8);

  frame.resize(form.width() / 2, form.height() / 2);
  EXPECT_EQ(View().size(), form) << "the form keeps its size and scrolls";
  EXPECT_FALSE(View().visibleRegion().boundingRect().contains(QRect(QPoint(0, 0), form)));
}

TEST(DialogUnitsTest, ConvertsEdgesWithRoundingFromTheFontsBaseUnits) {
  struct Case {
    int baseWidth, baseHeight;
    int x, y, width, height;
    QRect pixels;
  };
  const Case cases[] = {
      // 164 * 7 / 4 = 287, 243 * 7 / 4 = 425.25; 78 * 16 / 8 = 156, 90 * 16 / 8 = 180
      {7, 16, 164, 78, 79, 12, QRect(287, 156, 138, 24)},
      // 1.75 rounds up to 2, 3.5 away from zero to 4; 1.625 to 2, 6.5 to 7
      {7, 13, 1, 1, 1, 3, QRect(2, 2, 2, 5)},
      // 383 * 7 / 4 = 670.25, 235 * 19 / 8 = 558.125
      {7, 19, 0, 0, 383, 235, QRect(0, 0, 670, 558)},
  };
  for (const Case& c : cases) {
    const DialogUnits units(c.baseWidth, c.baseHeight);
    EXPECT_EQ(units.ToPixels(c.x, c.y, c.width, c.height), c.pixels)
        << c.baseWidth << "x" << c.baseHeight << " at " << c.x << "," << c.y;
  }
}

TEST(DialogUnitsTest, TakesItsBaseUnitsFromTheFontsLatinLettersAndCharacterCell) {
  // The vertical unit comes from the character cell of the font (one em for these fonts), not
  // from Qt's line height, which adds room below it: 14 px for IPA Gothic at 13 px, 19 px for
  // Noto Sans Mono CJK.
  struct Case {
    const char* family;
    int pixelSize;
    int cellHeight;
  };
  const Case cases[] = {
      {"IPAGothic", 13, 13}, {"IPAGothic", 26, 26}, {"Noto Sans Mono CJK JP", 13, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.pixelSize));
    QFont font(QString::fromUtf8(c.family));
    font.setPixelSize(c.pixelSize);
    ASSERT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.family)) << "font not installed";
    const QFontMetrics metrics(font);
    const DialogUnits units(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(units.baseWidth(), (letters / 26 + 1) / 2);
    EXPECT_EQ(units.baseHeight(), c.cellHeight);
  }
}

TEST_F(FormTest, TheFormHasItsTrueSizeWithTheMetricCompatibleFont) {
  // With "ＭＳ ゴシック" 10 pt (or IPA Gothic, drawn to its metrics) at 96 dpi the form's dialog
  // units are 7 x 13 pixels: the form is about 670 x 382 pixels and its rows 19 or 20 apart.
  const QFont font = FormFont(96);
  ASSERT_NE(FormFontFamilies().indexOf(font.family()), -1) << font.family().toStdString();
  ASSERT_LE(FormFontFamilies().indexOf(font.family()), 3)
      << font.family().toStdString() << ": is fonts-ipafont-gothic installed?";
  EXPECT_EQ(font.pixelSize(), 13);
  const DialogUnits units(font);
  EXPECT_EQ(units.baseWidth(), 7);
  EXPECT_EQ(units.baseHeight(), 13);
  const QRect form = units.ToPixels(0, 0, kFormWidth, kFormHeight);
  EXPECT_NEAR(form.width(), 670, 3);
  EXPECT_NEAR(form.height(), 382, 3);

  // The window of the test platform (96 dpi) has that size, and its grid rows that pitch.
  EXPECT_EQ(View().size(), form.size());
  for (int row = 0; row + 1 < kGridRows; ++row) {
    const int pitch = Line1(row + 1)->y() - Line1(row)->y();
    EXPECT_GE(pitch, 19) << row;
    EXPECT_LE(pitch, 20) << row;
  }
}

TEST_F(FormTest, PlacesEveryControlOfTheTemplateInTabOrder) {
  const DialogUnits& units = View().Units();
  std::vector<QWidget*> tabStops;
  for (const ControlTemplate& control : FormTemplate()) {
    if (control.id == control_id::kNone) continue;
    auto* widget = Find<QWidget>(control.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(),
              units.ToPixels(control.x, control.y, control.width, control.height))
        << control.id;
    if (control.kind == ControlKind::pushButton) {
      EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), QString::fromUtf8(control.text))
          << control.id;
    }
    if ((control.styles & kTabStop) != 0) tabStops.push_back(widget);
  }
  EXPECT_EQ(Find<QWidget>(control_id::kScrollBar)->focusPolicy(), Qt::NoFocus);

  // Following the focus chain from the first tab stop meets the others in template order.
  std::vector<QWidget*> chain;
  QWidget* widget = tabStops.front();
  do {
    if (std::find(tabStops.begin(), tabStops.end(), widget) != tabStops.end()) {
      chain.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  } while (widget != tabStops.front() && chain.size() < tabStops.size());
  EXPECT_EQ(chain, tabStops);

  // The headings and legends, with the form's texts.
  QStringList labels;
  for (const QLabel* label : View().findChildren<QLabel*>()) {
    if (label->objectName().isEmpty()) labels << label->text();
  }
  for (const char* text : {"ファイル名", "メモ　１行目", "メモ　２行目", "選択フォルダ", "変更",
                           "□：変更無し", "■：変更有り", "初期番号指定"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  }
}

TEST_F(FormTest, QuitClosesAtOnceAndLeavesMarkedDrawingsAsTheyWere) {
  const std::string path = MakeDrawing("a.jww", "first\r\nsecond");
  const std::string before = TempDir::ReadBytes(path);
  Choose({path});
  QTest::keyClicks(Line1(0), "changed");
  ASSERT_EQ(Entries()[0].mark1, kChanged);

  Click(control_id::kQuit);
  QCoreApplication::processEvents();

  EXPECT_FALSE(app.MainFrame().isVisible());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(TempDir::ReadBytes(path), before);
}

// Keyboard editing of a line field: the keys reach the field and act on the clipboard, and the
// field's text is what the row then holds.
TEST_F(FormTest, CutCopyPasteAndUndoKeysWorkInALineField) {
  Choose({MakeDrawing("a.jww", "abc\r\nxyz")});
  QLineEdit* field = Line1(0);
  app.MainFrame().activateWindow();
  field->setFocus();
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText(QStringLiteral("old"));

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;       // the field afterwards
    const char* clipboard;  // the clipboard afterwards
  };
  const Step steps[] = {
      {Qt::Key_A, Qt::ControlModifier, "abc", "old"},  // select all
      {Qt::Key_C, Qt::ControlModifier, "abc", "abc"},
      {Qt::Key_X, Qt::ControlModifier, "", "abc"},
      {Qt::Key_V, Qt::ControlModifier, "abc", "abc"},
      {Qt::Key_V, Qt::ControlModifier, "abcabc", "abc"},
      {Qt::Key_Z, Qt::ControlModifier, "abc", "abc"},
      {Qt::Key_Home, Qt::ShiftModifier, "abc", "abc"},  // select back to the start
      {Qt::Key_Delete, Qt::ShiftModifier, "", "abc"},
      {Qt::Key_Insert, Qt::ShiftModifier, "abc", "abc"},
      {Qt::Key_Backspace, Qt::AltModifier, "", "abc"},  // undo the paste
      {Qt::Key_Q, Qt::NoModifier, "q", "abc"},
      {Qt::Key_Home, Qt::ShiftModifier, "q", "abc"},
      {Qt::Key_Insert, Qt::ControlModifier, "q", "q"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(field, step.key, step.modifiers);
    SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
    EXPECT_EQ(field->text().toStdString(), step.text);
    EXPECT_EQ(clipboard->text().toStdString(), step.clipboard);
    EXPECT_EQ(Entries()[0].line1, SjisText(field->text().toStdString()));  // ASCII
  }
  EXPECT_EQ(Entries()[0].mark1, kChanged);
  EXPECT_EQ(Entries()[0].mark2, kUnchanged);
  EXPECT_EQ(Marks(0)->text().toStdString(), "■□");
}

TEST_F(FormTest, FileAndPaneKeysDoNothing) {
  Choose({MakeDrawing("a.jww", "abc\r\nxyz")});
  const std::vector<MemoEntry> before = Entries();
  QLineEdit* field = Line2(0);
  field->setFocus();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier},
      {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_F6, Qt::NoModifier},
      {Qt::Key_F6, Qt::ShiftModifier},
  };
  for (const auto& [key, modifiers] : keys) QTest::keyClick(field, key, modifiers);
  QCoreApplication::processEvents();

  EXPECT_EQ(field->text(), QStringLiteral("xyz"));
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(app.MainFrame().isVisible());
}

// Typed, a character Shift_JIS cannot hold is refused; pasted, it is left out of what the paste
// takes (the shared table of form_behaviours.h has the paste's other rules).
TEST_F(FormTest, ALineFieldRefusesCharactersShiftJisCannotHold) {
  Choose({MakeDrawing("a.jww", "abc\r\nxyz")});
  QLineEdit* field = Line1(0);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_End);

  for (const char* foreign : {"€", "é", "한", "😀"}) {
    TypeText(field, QString::fromUtf8(foreign));
    EXPECT_EQ(field->text(), QStringLiteral("abc")) << foreign;
  }
  EXPECT_EQ(Entries()[0].line1, SjisText("abc"));
  EXPECT_EQ(Entries()[0].mark1, kUnchanged) << "a refused character changes nothing";
  QApplication::clipboard()->setText(QString::fromUtf8("1€é2한😀"));
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QStringLiteral("abc12"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(field->text(), QStringLiteral("abc"));

  // Half-width kana and the characters of the vendor rows are Shift_JIS (code page 932).
  TypeText(field, QString::fromUtf8("ｱ①髙"));
  EXPECT_EQ(Entries()[0].line1, SjisText("abc\xB1\x87\x40\xFB\xFC"));  // abcｱ①髙
  EXPECT_EQ(Entries()[0].mark1, kChanged);
}

// The field's own menu and the middle button (the X11 selection) paste as the keys do: only
// what the field takes.
TEST_F(FormTest, TheFieldsMenuAndTheMiddleButtonPasteWhatTheFieldTakes) {
  Choose({MakeDrawing("a.jww", "abc\r\nxyz")});
  auto* field = static_cast<LineField*>(Line2(0));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_End);
  QApplication::clipboard()->setText(QString::fromUtf8("1€2\r\n3"));
  QString menuPaste;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
        menuPaste = action->text();
        action->trigger();
      }
    }
    menu->close();
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, field->rect().center(),
                              field->mapToGlobal(field->rect().center()));
  QApplication::sendEvent(field, &menuEvent);
  EXPECT_FALSE(menuPaste.isEmpty()) << "the menu has its paste item";
  EXPECT_EQ(field->text(), QStringLiteral("xyz12"));

  if (QApplication::clipboard()->supportsSelection()) {
    QApplication::clipboard()->setText(QString::fromUtf8("4€"), QClipboard::Selection);
    QTest::mouseClick(field, Qt::MiddleButton, {}, field->rect().center());
    EXPECT_EQ(field->text(), QStringLiteral("xyz124"));
  }
  EXPECT_EQ(Entries()[0].line2, SjisText(field->text().toStdString()));
  EXPECT_EQ(Entries()[0].mark2, kChanged);
}

}  // namespace
}  // namespace tav1::test
