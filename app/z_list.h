// CZList: the file-name column of the memo form. One owner-drawn row per grid row, shaded by
// the parity of the table row it shows (the same light grey as the form's fields); a selected
// row shows a highlight band over its text plus 6 pixels, also while another control has the
// focus. Clicking a row only selects it: the selection is the grid row the commands act on. A
// name cut at the list's edge shows the file's whole path as its tooltip.
#pragma once

#include <QColor>
#include <QListWidget>
#include <QVector>

#include "form/form_template.h"

namespace tav1 {

class CZList : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultRowHeight = 25;  // pixels
  static constexpr int kHighlightExtra = 6;     // pixels of highlight after the text
  static constexpr int kLabelInset = 2;         // pixels from the row's left edge to the text
  static constexpr QRgb kOddRowColour = kShadedFieldRgb;

  explicit CZList(QWidget* parent = nullptr);

  // Appends a row showing `text`. When the text is cut at the list's right edge, the row's
  // tooltip shows `wholePath`, so that a long file name can still be read.
  void AddRow(const QString& text, const QString& wholePath);
  // Whether `text` runs past the list's right edge.
  bool IsCut(const QString& text) const;

  // The table row shown in grid row 0; decides which rows are shaded.
  void SetTopIndex(int topIndex);
  int TopIndex() const { return m_topIndex; }

  // Row heights in pixels, one per row; rows without an entry are kDefaultRowHeight high.
  // The form sets them so that each row stays level with its line fields.
  void SetRowHeights(const QVector<int>& heights, int topMargin);
  int RowHeight(int row) const;

  // The selected row 0..count()-1, or -1.
  int SelectedRow() const;

  QColor EvenRowColour() const { return m_clrEvenRow; }
  QColor OddRowColour() const { return m_clrOddRow; }

  // Draws one row: the DrawItem of the owner-drawn list.
  void DrawItem(QPainter& painter, const QRect& bounds, int row, bool selected) const;

  // The list never scrolls: all its rows are always in view, level with the grid.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  class RowDelegate;

  const QColor m_clrEvenRow;  // the window colour when the list was made
  const QColor m_clrOddRow;
  int m_topIndex = 0;
  QVector<int> m_rowHeights;
};

}  // namespace tav1
