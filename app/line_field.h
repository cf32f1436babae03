// LineField: an editable field of the form. Takes only what a memo line may hold (SjisValidator):
// typing is refused past that, and a paste takes of the clipboard's text what Shift_JIS holds
// and what fits (memo/line_input.h), from Ctrl+V, Shift+Insert, the field's own menu and the
// middle button alike. Keeps the platform's keyboard editing (cut, copy, paste, undo) and adds
// Alt+Backspace as a second undo key, as the Windows edit control has it. A field whose text is
// cut at its edge shows the whole text as its tooltip. File drops go past it to the window.
#pragma once

#include <QClipboard>
#include <QLineEdit>

class QMenu;

namespace tav1 {

class LineField : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineField(QWidget* parent = nullptr);

  // A field without automatic scrolling (the start number) holds only what fits its width:
  // typing stops at its edge and a paste takes what fits.
  void SetHoldsOnlyWhatFits(bool only);
  bool HoldsOnlyWhatFits() const { return m_onlyWhatFits; }

  // Pastes the clipboard's text (`mode`: the clipboard, or the selection on X11) as far as the
  // field takes it; nothing when none of it can go in.
  void PasteTaken(QClipboard::Mode mode = QClipboard::Clipboard);

  // The field's editing menu (undo, cut, copy, paste, ...), whose paste is PasteTaken. The
  // caller owns it.
  QMenu* CreateEditMenu();

  // Whether `text` runs past the part of the field that shows text.
  bool IsCut(const QString& text) const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The width the field has for its text, in pixels.
  int TextRoomWidth() const;
  // Ends the step that undo takes back at the field's present state.
  void StartUndoStep();

  bool m_onlyWhatFits = false;
};

}  // namespace tav1
