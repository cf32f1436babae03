#include "app/line_field.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>
#include <memory>

#include "app/sjis_validator.h"
#include "memo/line_input.h"

namespace tav1 {
namespace {

// The pixels QLineEdit keeps free at each side of its text, and the caret's width after it.
constexpr int kTextSideMargin = 2;
constexpr int kCaretWidth = 1;

}  // namespace

LineField::LineField(QWidget* parent) : QLineEdit(parent) {
  setValidator(new SjisValidator(this, [this](const QString& text) {
    return !m_onlyWhatFits || !IsCut(text);
  }));
  setAcceptDrops(false);
}

void LineField::SetHoldsOnlyWhatFits(bool only) { m_onlyWhatFits = only; }

int LineField::TextRoomWidth() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents =
      style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
  return contents.width() - 2 * kTextSideMargin - kCaretWidth;
}

bool LineField::IsCut(const QString& text) const {
  return fontMetrics().horizontalAdvance(text) > TextRoomWidth();
}

void LineField::PasteTaken(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString clip = QGuiApplication::clipboard()->text(mode);
  // The field's text as the paste leaves it, but for the pasted text at `at`.
  QString kept = text();
  int at = cursorPosition();
  if (hasSelectedText()) {
    at = selectionStart();
    kept.remove(at, selectedText().size());
  }
  QString taken = QString::fromStdU16String(
      PastableText(clip.toStdU16String(), LineFieldRoom(kept.toStdU16String())));
  // What Shift_JIS holds is one UTF-16 unit a character: cutting a unit cuts a character.
  while (m_onlyWhatFits && !taken.isEmpty() && IsCut(kept.left(at) + taken + kept.mid(at))) {
    taken.chop(1);
  }
  if (taken.isEmpty()) return;
  if (mode == QClipboard::Clipboard && taken == clip) {
    paste();  // all of it: the field's own paste
    return;
  }
  // A paste is one step of undo, as QLineEdit's own paste is: its edit is kept apart from the
  // edits before and after it.
  StartUndoStep();
  insert(taken);
  StartUndoStep();
}

void LineField::StartUndoStep() {
  // QLineEdit starts a new step when the cursor moves: move it away and back, keeping the
  // selection. An empty field has no text to move in: there the steps before are dropped, so
  // that an undo of the paste empties the field again.
  if (text().isEmpty()) {
    setText(QString());
    return;
  }
  const int length = selectionLength();
  const int start = length > 0 ? selectionStart() : cursorPosition();
  setCursorPosition(start > 0 ? start - 1 : start + 1);
  setCursorPosition(start);
  if (length > 0) cursorForward(true, length);
}

bool LineField::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // The whole line, when the field shows only part of it.
    const auto* help = static_cast<QHelpEvent*>(event);
    if (IsCut(text())) {
      QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal),
                         this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QLineEdit::event(event);
}

void LineField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier) {
    if (!isReadOnly()) undo();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteTaken();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

QMenu* LineField::CreateEditMenu() {
  QMenu* menu = createStandardContextMenu();
  // The menu's paste item, known by its text as QLineEdit makes it (translated, with the key
  // after a tab), pastes what the field takes.
  const QString pasteText = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (action->text() != pasteText && !action->text().startsWith(pasteText + u'\t')) continue;
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [this] { PasteTaken(); });
  }
  return menu;
}

void LineField::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(CreateEditMenu());
  menu->exec(event->globalPos());
}

void LineField::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection where the platform has one (X11).
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
      !isReadOnly()) {
    deselect();
    PasteTaken(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace tav1
