// The owner-drawn file list on its own: row colours by table-row parity, the highlight band
// over the text plus 6 pixels that stays without the focus, and names drawn as they are.
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    list = new CZList(&window);
    other = new QLineEdit(&window);
    layout->addWidget(list);
    layout->addWidget(other);
    list->setFixedSize(200, 10 * CZList::kDefaultRowHeight + 2 * list->frameWidth());
    for (const char* name : {"a.jww", "", "R&D.jww", "", "", "", "", "", "", ""}) {
      list->addItem(QString::fromUtf8(name));
    }
    window.show();
  }

  QImage Grab() const { return list->viewport()->grab().toImage(); }
  QRect RowRect(int row) const { return list->visualItemRect(list->item(row)); }
  int LabelLeft(int row) const { return RowRect(row).left() + CZList::kLabelInset; }
  int TextWidth(const QString& text) const {
    return QFontMetrics(list->font()).horizontalAdvance(text);
  }

  QWidget window;
  CZList* list = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(FileListTest, RowsAre25PixelsHighByDefault) {
  for (int row = 0; row < 10; ++row) EXPECT_EQ(RowRect(row).height(), 25) << row;
}

TEST_F(FileListTest, ShadesTheRowsOfOddTableRows) {
  const QRgb white = list->EvenRowColour().rgb();
  const QRgb grey = qRgb(0xF0, 0xF0, 0xF0);
  for (int topIndex : {0, 1, 4, 7}) {
    list->SetTopIndex(topIndex);
    const QImage image = Grab();
    for (int row = 0; row < 10; ++row) {
      const QPoint corner = RowRect(row).topRight() + QPoint(-1, 1);
      EXPECT_EQ(image.pixel(corner), (topIndex + row) % 2 == 1 ? grey : white)
          << "topIndex " << topIndex << " row " << row;
    }
  }
}

// The band covers the label from its left edge over the text and 6 pixels more, and stays when
// the focus is on another control; an empty row's band is 6 pixels wide.
TEST_F(FileListTest, HighlightsTheSelectedNameWithABandThatStaysWithoutTheFocus) {
  const QRgb highlight = list->palette().color(QPalette::Active, QPalette::Highlight).rgb();
  struct Case {
    int row;
    QString text;
  };
  const Case cases[] = {
      {0, QStringLiteral("a.jww")}, {1, QString()}, {2, QStringLiteral("R&D.jww")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    list->setCurrentRow(c.row);
    other->setFocus();
    ASSERT_FALSE(list->hasFocus());
    const QImage image = Grab();
    const int y = RowRect(c.row).top() + 1;  // above the glyphs
    const int bandEnd = LabelLeft(c.row) + TextWidth(c.text) + CZList::kHighlightExtra;
    EXPECT_EQ(image.pixel(LabelLeft(c.row), y), highlight);
    EXPECT_EQ(image.pixel(bandEnd - 1, y), highlight);
    EXPECT_NE(image.pixel(bandEnd, y), highlight);
    EXPECT_NE(image.pixel(LabelLeft(c.row) - 1, y), highlight);
    const int otherRow = c.row == 0 ? 1 : 0;
    EXPECT_NE(image.pixel(LabelLeft(otherRow), RowRect(otherRow).top() + 1), highlight);
  }
}

TEST_F(FileListTest, ANameCutAtTheEdgeShowsItsWholePathAsATooltip) {
  list->clear();
  const QString longName = QString::fromUtf8("2024年度_第3期_集合住宅_新築工事_1階平面図_改訂版.jww");
  const QString shortName = QStringLiteral("a.jww");
  ASSERT_TRUE(list->IsCut(longName));
  ASSERT_FALSE(list->IsCut(shortName));
  list->AddRow(longName, QStringLiteral("/data/") + longName);
  list->AddRow(shortName, QStringLiteral("/data/a.jww"));
  list->AddRow(QString(), QString());
  EXPECT_EQ(list->item(0)->toolTip(), QStringLiteral("/data/") + longName);
  EXPECT_EQ(list->item(1)->toolTip(), QString()) << "a name in full needs no tooltip";
  EXPECT_EQ(list->item(2)->toolTip(), QString());
}

TEST_F(FileListTest, DrawsAnAmpersandAsAnOrdinaryCharacter) {
  // With mnemonic handling "R&D.jww" would draw as the narrower "RD.jww": the ink reaches the
  // full width of the text only when the ampersand is drawn.
  const QImage image = Grab();
  const QRect row = RowRect(2);
  const QRgb background = image.pixel(row.right() - 1, row.center().y());
  int rightmostInk = -1;
  for (int x = row.left(); x < row.right(); ++x) {
    for (int y = row.top(); y <= row.bottom(); ++y) {
      if (image.pixel(x, y) != background) rightmostInk = std::max(rightmostInk, x);
    }
  }
  EXPECT_GT(rightmostInk, LabelLeft(2) + TextWidth(QStringLiteral("RD.jww")));
  EXPECT_LE(rightmostInk, LabelLeft(2) + TextWidth(QStringLiteral("R&D.jww")));
}

}  // namespace
}  // namespace tav1::test
