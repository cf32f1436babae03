/*
 * Shows a list whose rows are painted and measured by the list itself: the delegate passes each
 * paint and size request back to DrawItem and RowHeight. SetTopIndex affects only the shading, so
 * it asks for a repaint, while SetRowHeights changes the geometry and lays the rows out again.
 * Scrolling is left to the surroundings, as scrollTo does nothing and wheel events are passed on.
 */
#include "app/z_list.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QPainter>
#include <QWheelEvent>

namespace tav1 {

// Hands the list's row drawing and row heights back to the list.
class CZList::RowDelegate : public QAbstractItemDelegate {
 public:
  // The list is also the QObject parent and so deletes the delegate; setItemDelegate takes no
  // ownership.
  explicit RowDelegate(CZList& list) : QAbstractItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    m_list.DrawItem(*painter, option.rect, index.row(),
                    option.state.testFlag(QStyle::State_Selected));
  }

  QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override {
    return QSize(m_list.viewport()->width(), m_list.RowHeight(index.row()));
  }

 private:
  CZList& m_list;
};

CZList::CZList(QWidget* parent)
    : QListWidget(parent),
      m_clrEvenRow(palette().color(QPalette::Active, QPalette::Base)),
      m_clrOddRow(QColor::fromRgb(kOddRowColour)) {
  setItemDelegate(new RowDelegate(*this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setFocusPolicy(Qt::StrongFocus);
  setDragEnabled(false);
  setAcceptDrops(false);
  setTextElideMode(Qt::ElideNone);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void CZList::AddRow(const QString& text, const QString& wholePath) {
  // Building the item with the list as its parent appends it and hands it to the list.
  auto* row = new QListWidgetItem(text, this);
  // Decided once, with the font and viewport width of this moment.
  if (IsCut(text)) row->setToolTip(wholePath);
}

bool CZList::IsCut(const QString& text) const {
  // In a viewport 100 pixels wide, a text of 98 just fits (2 + 98 = 100) and one of 99 is cut.
  return kLabelInset + QFontMetrics(font()).horizontalAdvance(text) > viewport()->width();
}

void CZList::SetTopIndex(int topIndex) {
  m_topIndex = topIndex;
  viewport()->update();
}

void CZList::SetRowHeights(const QVector<int>& heights, int topMargin) {
  m_rowHeights = heights;
  setViewportMargins(0, topMargin, 0, 0);
  // A new layout makes the view ask sizeHint for the new heights.
  doItemsLayout();
}

int CZList::RowHeight(int row) const {
  return row >= 0 && row < m_rowHeights.size() ? m_rowHeights[row] : kDefaultRowHeight;
}

int CZList::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  // Single selection leaves at most one index here.
  return selected.isEmpty() ? -1 : selected.first().row();
}

void CZList::DrawItem(QPainter& painter, const QRect& bounds, int row, bool selected) const {
  const QString text = item(row) != nullptr ? item(row)->text() : QString();
  QRect label = bounds;
  label.setLeft(bounds.left() + kLabelInset);

  // Grid row `row` shows table row m_topIndex + row: even table rows get the window colour.
  const bool evenTableRow = (row % 2) == (((m_topIndex % 2) + 2) % 2);
  // With top index 3, grid row 1 shows table row 4: both remainders are 1, so it is even. Adding 2
  // keeps a negative index usable: -3 gives -1, then 1.
  painter.fillRect(bounds, evenTableRow ? m_clrEvenRow : m_clrOddRow);

  // Read at each paint, unlike the two row colours, which are fixed at construction.
  const QPalette& colours = palette();
  if (selected) {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text);
    const QRect band(label.left(), label.top(), textWidth + kHighlightExtra, label.height());
    painter.fillRect(band, colours.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(colours.color(QPalette::Active, QPalette::HighlightedText));
  } else {
    painter.setPen(colours.color(QPalette::Active, QPalette::Text));
  }
  painter.setFont(font());
  // One line, centred vertically, not clipped; an ampersand is an ordinary character.
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   text);
}

void CZList::scrollTo(const QModelIndex& /*index*/, ScrollHint /*hint*/) {}

void CZList::wheelEvent(QWheelEvent* event) {
  // The grid scrolls, not the list: let the form have the wheel.
  event->ignore();
}

}  // namespace tav1
