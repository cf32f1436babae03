// The grid over the file table: adding drawings, the user's edits and their marks, scrolling
// with the row numbers, the row shading, and the table commands with the selection.
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QWheelEvent>
#include <filesystem>

#include "memo/memo_messages.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

class GridTest : public FormTest {
 protected:
  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (const MemoEntry& row : Entries()) names.push_back(row.fileName.Utf8());
    return names;
  }
  // The texts of the thirty line and mark fields, for checking that an edit touches only its
  // own: line-1 fields, line-2 fields, mark fields.
  std::vector<std::vector<QString>> AllFieldTexts() const {
    std::vector<std::vector<QString>> texts(3);
    for (int row = 0; row < 10; ++row) {
      texts[0].push_back(Line1(row)->text());
      texts[1].push_back(Line2(row)->text());
      texts[2].push_back(Marks(row)->text());
    }
    return texts;
  }
};

TEST_F(GridTest, AddsTheChosenDrawingsWithTheirFirstTwoMemoLines) {
  const std::string memo = Sjis("図面１\r\n第２行\r\n第３行").Bytes();
  const std::vector<std::string> paths = {MakeDrawing("b図面.jww", memo), MakeDrawing("a.jww", "")};
  Choose(paths);

  ASSERT_EQ(chooserFolders, std::vector<std::string>{""});
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "b図面.jww"}));
  EXPECT_EQ(ShownNames(),
            (std::vector<std::string>{"a.jww", "b図面.jww", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Line1(1)->text().toStdString(), "図面１");
  EXPECT_EQ(Line2(1)->text().toStdString(), "第２行");
  EXPECT_EQ(Line1(0)->text(), QString());
  for (int row : {0, 1}) EXPECT_EQ(Marks(row)->text().toStdString(), "□□");
  EXPECT_EQ(Folder()->text().toStdString(), dir.Folder());
  EXPECT_EQ(ScrollBar()->maximum(), 0);
  EXPECT_TRUE(messages.empty());

  // The next chooser opens in the table's folder, also once the table has been cleared.
  Click(control_id::kClearAll);
  EXPECT_EQ(Folder()->text(), QString());
  Choose({});
  EXPECT_EQ(chooserFolders.back(), dir.Folder());
}

TEST_F(GridTest, ReportsDrawingsThatCannotBeAddedInTheApplicationsWords) {
  Choose({MakeDrawing("a.jww", "one")});
  TempDir::WriteBytes(dir.PathOf("bad.jww"), "JwwData.this is no drawing");
  Choose({dir.PathOf("bad.jww"), MakeDrawing("c.jww", "three")});
  std::filesystem::create_directory(dir.PathOf("other"));
  Choose({MakeDrawing("other/d.jww", "four")});

  EXPECT_EQ(messages, (std::vector<std::string>{"bad.jww" + std::string(kMsgSuffixNotReadable),
                                                std::string(kMsgOtherFolder)}));
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a.jww", "c.jww"}));
}

// With topIndex 5, typing in a line field of grid row 3 changes that line of table row 8 and
// its mark, and no other field or row.
TEST_F(GridTest, TypingInALineFieldMarksOnlyThatLineOfItsRow) {
  for (int line : {1, 2}) {
    SCOPED_TRACE(line);
    Click(control_id::kClearAll);
    AddNumberedDrawings(14);
    ScrollBar()->setValue(5);
    ASSERT_EQ(Commands().topIndex, 5);
    const std::vector<MemoEntry> before = Entries();
    std::vector<std::vector<QString>> expectedTexts = AllFieldTexts();

    QLineEdit* field = line == 1 ? Line1(3) : Line2(3);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "X");
    TypeText(field, QString::fromUtf8("号"));

    std::vector<MemoEntry> expected = before;
    const SjisText typed((line == 1 ? "one 08X" : "two 08X") + Sjis("号").Bytes());
    (line == 1 ? expected[8].line1 : expected[8].line2) = typed;
    (line == 1 ? expected[8].mark1 : expected[8].mark2) = kChanged;
    EXPECT_EQ(Entries(), expected);
    expectedTexts[line - 1][3] = FromSjis(typed);
    expectedTexts[2][3] = QString::fromUtf8(line == 1 ? "■□" : "□■");
    EXPECT_EQ(AllFieldTexts(), expectedTexts);
  }
}

TEST_F(GridTest, TypingInAnEmptyGridRowOrAMarkFieldStoresNothing) {
  AddNumberedDrawings(3);
  const std::vector<MemoEntry> before = Entries();
  QTest::keyClicks(Line1(5), "lost");
  QTest::keyClicks(Line2(9), "lost");
  QTest::keyClicks(Marks(0), "x");
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(Line1(5)->text(), QStringLiteral("lost")) << "kept until the next refresh";

  ScrollBar()->setValue(0);
  Click(control_id::kNumbering);  // refreshes
  EXPECT_EQ(Line1(5)->text(), QString());
  EXPECT_EQ(Marks(0)->text().toStdString(), "□□");
}

TEST_F(GridTest, ScrollsRowByRowWithTheRowNumbersAndDropsTheSelection) {
  AddNumberedDrawings(9);
  EXPECT_EQ(ScrollBar()->maximum(), 1);
  ClickListRow(2);
  ASSERT_EQ(View().SelectedGridRow(), 2);

  ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);  // a page is one row
  EXPECT_EQ(Commands().topIndex, 1);
  EXPECT_EQ(View().SelectedGridRow(), -1);
  EXPECT_EQ(ShownNames(),
            (std::vector<std::string>{"d01.jww", "d02.jww", "d03.jww", "d04.jww", "d05.jww",
                                      "d06.jww", "d07.jww", "d08.jww", "", ""}));
  EXPECT_EQ(Line1(0)->text(), QStringLiteral("one 01"));
  EXPECT_EQ(Line2(8)->text(), QString());
  for (int row = 0; row < 10; ++row) EXPECT_EQ(RowNumber(row)->text(), QString::number(row + 2));

  ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // already at the end
  EXPECT_EQ(Commands().topIndex, 1);

  // The wheel over the grid scrolls it too.
  const QPoint overGrid = Line1(4)->geometry().center();
  QWheelEvent up(overGrid, View().mapToGlobal(overGrid), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&View(), &up);
  EXPECT_EQ(Commands().topIndex, 0);
  EXPECT_EQ(RowNumber(0)->text(), QStringLiteral("1"));

  for (const MemoEntry& row : Entries()) {
    EXPECT_EQ(MarksText(row), "□□") << "a refresh marks nothing";
  }
}

// Where a field draws its cursor, in the field's coordinates.
QRect CursorRect(const QLineEdit* field) {
  return field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

TEST_F(GridTest, LineFieldsShowTheStartOfTheirTextAfterEachRefresh) {
  Choose({MakeDrawing("a.jww", Sjis("第%%版 2024年12月17日 改訂 設計変更\r\n"
                                    "第2版 2024年12月17日 改訂 設計変更")
                                   .Bytes()),
          MakeDrawing("b.jww", Sjis("短い\r\n第3版 2025年1月9日 改訂 設計変更 追記").Bytes())});
  const auto expectStartShown = [this](const char* when) {
    SCOPED_TRACE(when);
    for (QLineEdit* field : {Line1(0), Line2(0), Line2(1)}) {
      SCOPED_TRACE(field->objectName().toStdString());
      ASSERT_GT(QFontMetrics(field->font()).horizontalAdvance(field->text()), field->width())
          << "the line is longer than its field";
      EXPECT_EQ(field->cursorPosition(), 0);
      field->grab();  // lays the text out as it is drawn
      EXPECT_LT(CursorRect(field).left(), 4) << "the text is shown from its first character";
    }
  };
  expectStartShown("added");

  // Typing still scrolls as usual: the end of the line comes into view.
  Line2(0)->setFocus();
  Line2(0)->end(false);
  TypeText(Line2(0), QStringLiteral("!"));
  Line2(0)->grab();
  EXPECT_GT(CursorRect(Line2(0)).left(), Line2(0)->width() / 2);

  Click(control_id::kNumbering);  // the number just filled in is in sight
  EXPECT_TRUE(Line1(0)->text().startsWith(QString::fromUtf8("第1版")));
  expectStartShown("numbered");
  ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  expectStartShown("scrolled");
}

TEST_F(GridTest, RowNumbersOfThreeDigitsKeepTheFontsSizeAndAreCutAtTheLeft) {
  RowNumberField* field = RowNumber(0);
  field->SetNumber(23);
  const QImage twoDigits = field->grab().toImage();
  field->SetNumber(123);
  const QImage threeDigits = field->grab().toImage();

  EXPECT_EQ(QFontInfo(field->font()).pixelSize(), QFontInfo(View().font()).pixelSize());
  // The last two digits stand where the two-digit number stands, drawn the same.
  const int twoDigitWidth = QFontMetrics(View().font()).horizontalAdvance(QStringLiteral("23"));
  const QRect room = field->contentsRect();
  const QRect lastTwo =
      QRect(room.right() - twoDigitWidth + 1, room.top(), twoDigitWidth, room.height())
          .intersected(room);
  const QImage digits = twoDigits.copy(lastTwo);
  EXPECT_EQ(threeDigits.copy(lastTwo), digits);
  bool drawn = false;  // the digits are there at all: not every pixel has the background
  for (int y = 0; y < digits.height(); ++y) {
    for (int x = 0; x < digits.width(); ++x) drawn = drawn || digits.pixel(x, y) != digits.pixel(0, 0);
  }
  EXPECT_TRUE(drawn);
}

TEST_F(GridTest, AScrollReplacesAnUnusedStartNumberByTheLastOneUsed) {
  AddNumberedDrawings(9);
  StartNumber()->selectAll();
  QTest::keyClicks(StartNumber(), "7");
  ScrollBar()->setValue(1);
  EXPECT_EQ(StartNumber()->text(), QStringLiteral("1"));
}

// Shading read back from the screen: the line and mark fields and the file-list rows of odd
// table rows are 0xF0F0F0, of even rows the window colour, and the shading moves with the rows.
TEST_F(GridTest, ShadesOddTableRowsAndMovesTheShadingWhenScrolling) {
  AddNumberedDrawings(9);
  const QRgb white = FileList()->EvenRowColour().rgb();
  const QRgb grey = qRgb(0xF0, 0xF0, 0xF0);
  ASSERT_NE(white, grey);
  for (int topIndex : {0, 1}) {
    ScrollBar()->setValue(topIndex);
    const QImage form = View().grab().toImage();
    for (int row = 0; row < 10; ++row) {
      SCOPED_TRACE(testing::Message() << "topIndex " << topIndex << " grid row " << row);
      const QRgb expected = (topIndex + row) % 2 == 1 ? grey : white;
      for (QLineEdit* field : {Line1(row), Line2(row), Marks(row)}) {
        // A corner of the field, away from its text.
        const QPoint corner = field->geometry().topRight() + QPoint(-2, 2);
        EXPECT_EQ(form.pixel(corner), expected) << field->objectName().toStdString();
      }
      const QRect item = FileList()->visualItemRect(FileList()->item(row));
      const QPoint listCorner =
          FileList()->viewport()->mapTo(&View(), item.topRight() + QPoint(-2, 2));
      EXPECT_EQ(form.pixel(listCorner), expected) << "file list";
    }
  }
}

TEST_F(GridTest, FileListRowsStayLevelWithTheirLineFields) {
  for (int row = 0; row < 10; ++row) {
    const QRect item = FileList()->visualItemRect(FileList()->item(row));
    const QRect inForm(FileList()->viewport()->mapTo(&View(), item.topLeft()), item.size());
    EXPECT_NEAR(inForm.center().y(), Line1(row)->geometry().center().y(), 2) << row;
  }
}

// Read back from the drawn form: each name's ink stands on the rows of the same text in its
// line-1 field, and each odd row's shading spans the list's row as it spans the fields, all ten
// rows whole. (On a screen of higher resolution Qt scales the whole form, drawn in these
// coordinates.)
TEST_F(GridTest, FileListRowsStandLevelWithTheLineFieldsOnTheScreen) {
  std::vector<std::string> paths;
  for (int k = 10; k < 22; ++k) {
    const std::string name = "図" + std::to_string(k) + ".jww";
    paths.push_back(MakeDrawing(name, Sjis(name.c_str()).Bytes() + "\r\nx"));
  }
  Choose(paths);
  const QImage form = View().grab().toImage();
  const auto inkRows = [&](const QRect& area) {
    std::pair<int, int> ink{-1, -1};
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (qGray(form.pixel(x, y)) >= 128) continue;
        if (ink.first < 0) ink.first = y;
        ink.second = y;
        break;
      }
    }
    return ink;
  };
  const QRect listArea(FileList()->viewport()->mapTo(&View(), QPoint(0, 0)),
                       FileList()->viewport()->size());
  for (int row = 0; row < kGridRows; ++row) {
    SCOPED_TRACE(row);
    const QRect field = Line1(row)->geometry();
    const QRect nameArea(listArea.left(), field.top(), listArea.width(), field.height());
    const std::pair<int, int> fieldInk = inkRows(field);
    ASSERT_GE(fieldInk.first, 0);
    EXPECT_EQ(inkRows(nameArea.intersected(listArea)), fieldInk);
    if (row % 2 == 0) continue;
    // The shading at the list's right end, away from the names.
    const int x = listArea.right() - 2;
    int top = -1;
    int bottom = -1;
    for (int y = field.top() - 4; y <= field.bottom() + 4; ++y) {
      if (!listArea.contains(x, y) || form.pixel(x, y) != qRgb(0xF0, 0xF0, 0xF0)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    EXPECT_EQ(top, field.top());
    EXPECT_NEAR(bottom, field.bottom(), 1);
    EXPECT_LT(bottom, listArea.bottom() + 1) << "the row is whole";
  }
}

// "▲" and "▼", also at the grid's and the table's edges: the moved row stays selected.
TEST_F(GridTest, MovesTheSelectedRowAndKeepsItSelected) {
  struct Case {
    const char* name;
    int rows, topIndex, selected;
    int button;
    int expectedTop, expectedSelected;
    int movedFrom, movedTo;  // table rows; equal when nothing moves
  };
  const Case cases[] = {
      {"down in the middle", 5, 0, 2, control_id::kMoveDown, 0, 3, 2, 3},
      {"up in the middle", 5, 0, 2, control_id::kMoveUp, 0, 1, 2, 1},
      {"down from the last grid row scrolls", 12, 0, 9, control_id::kMoveDown, 1, 9, 9, 10},
      {"up from the first grid row scrolls", 12, 3, 0, control_id::kMoveUp, 2, 0, 3, 2},
      {"up on the first table row", 12, 0, 0, control_id::kMoveUp, 0, 0, 0, 0},
      {"down on the last table row", 12, 4, 7, control_id::kMoveDown, 4, 7, 11, 11},
      {"down on an empty grid row", 3, 0, 5, control_id::kMoveDown, 0, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(control_id::kClearAll);
    AddNumberedDrawings(c.rows);
    ScrollBar()->setValue(c.topIndex);
    ASSERT_EQ(Commands().topIndex, c.topIndex);
    if (c.movedFrom < c.rows) {
      QTest::keyClicks(Line2(c.movedFrom - c.topIndex), "!");  // marks travel with the row
    }
    const std::vector<std::string> before = TableNames();
    ClickListRow(c.selected);
    ASSERT_EQ(View().SelectedGridRow(), c.selected);

    Click(c.button);

    std::vector<std::string> expected = before;
    if (c.movedFrom != c.movedTo) std::swap(expected[c.movedFrom], expected[c.movedTo]);
    EXPECT_EQ(TableNames(), expected);
    EXPECT_EQ(Commands().topIndex, c.expectedTop);
    EXPECT_EQ(ScrollBar()->value(), c.expectedTop);
    EXPECT_EQ(View().SelectedGridRow(), c.expectedSelected);
    if (c.movedFrom < c.rows) {
      EXPECT_EQ(Entries()[c.movedTo].mark2, kChanged);
      EXPECT_EQ(Marks(c.movedTo - c.expectedTop)->text().toStdString(), "□■");
    }
  }
}

TEST_F(GridTest, DeletesTheSelectedRowOnly) {
  AddNumberedDrawings(8);
  const std::vector<std::string> all = TableNames();

  Click(control_id::kDelete);  // nothing selected
  ClickListRow(9);             // an empty grid row
  Click(control_id::kDelete);
  EXPECT_EQ(TableNames(), all);

  ClickListRow(5);
  Click(control_id::kDelete);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"d00.jww", "d01.jww", "d02.jww", "d03.jww",
                                                    "d04.jww", "d06.jww", "d07.jww"}));
  EXPECT_EQ(ShownNames()[5], "d06.jww");
  EXPECT_EQ(ShownNames()[7], "");
  EXPECT_EQ(View().SelectedGridRow(), -1);
}

// A shorter table narrows the scroll range; the bar's position follows it, the grid's does not.
TEST_F(GridTest, DeletingKeepsTheGridPositionWhenTheScrollRangeShrinks) {
  AddNumberedDrawings(9);
  ScrollBar()->setValue(1);
  ClickListRow(0);
  Click(control_id::kDelete);

  EXPECT_EQ(ScrollBar()->maximum(), 0);
  EXPECT_EQ(ScrollBar()->value(), 0);
  EXPECT_EQ(Commands().topIndex, 1);
  EXPECT_EQ(ShownNames()[0], "d02.jww");
  EXPECT_EQ(RowNumber(0)->text(), QStringLiteral("2"));
}

TEST_F(GridTest, ClearAllEmptiesTheTableAndResetsPositionAndStartNumber) {
  AddNumberedDrawings(12);
  ScrollBar()->setValue(3);
  StartNumber()->selectAll();
  QTest::keyClicks(StartNumber(), "5");
  Click(control_id::kNumbering);
  ASSERT_EQ(StartNumber()->text(), QStringLiteral("5"));

  Click(control_id::kClearAll);

  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(app.Doc().pending.empty());
  EXPECT_EQ(Commands().topIndex, 0);
  EXPECT_EQ(ScrollBar()->value(), 0);
  EXPECT_EQ(ScrollBar()->maximum(), 0);
  EXPECT_EQ(StartNumber()->text(), QStringLiteral("1"));
  EXPECT_EQ(RowNumber(0)->text(), QStringLiteral("1"));
  EXPECT_EQ(ShownNames(), std::vector<std::string>(10, ""));
}

TEST_F(GridTest, NumbersThePlaceholdersFromTheTypedStartNumber) {
  struct Case {
    const char* startText;
    std::vector<std::string> line1s;
    const char* shownStart;
    bool complains;
  };
  const Case cases[] = {
      {"1", {"A1", "A2", "A3"}, "1", false},         {"-3", {"A-3", "A-2", "A-1"}, "-3", false},
      {"12abc", {"A12", "A13", "A14"}, "12", false}, {"１２", {"A0", "A1", "A2"}, "0", true},
      {"0", {"A0", "A1", "A2"}, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startText);
    Click(control_id::kClearAll);
    messages.clear();
    Choose({MakeDrawing("a.jww", "A%%\r\nB"), MakeDrawing("b.jww", "A%%\r\nB"),
            MakeDrawing("c.jww", "A%%\r\nB")});
    StartNumber()->selectAll();
    TypeText(StartNumber(), QString::fromUtf8(c.startText));

    Click(control_id::kNumbering);

    std::vector<std::string> line1s;
    for (const MemoEntry& row : Entries()) {
      line1s.push_back(row.line1.Bytes());  // ASCII: the same bytes as the UTF-8 expected
      EXPECT_EQ(MarksText(row), "■□");
    }
    EXPECT_EQ(line1s, c.line1s);
    EXPECT_EQ(Line1(2)->text().toStdString(), c.line1s[2]);
    EXPECT_EQ(StartNumber()->text().toStdString(), c.shownStart);
    EXPECT_EQ(messages, c.complains ? std::vector<std::string>{std::string(kMsgNotAnInteger)}
                                    : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tav1::test
