#include "app/tav1_view.h"

#include <utility>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "app/form_font.h"
#include "app/grid_scroll_bar.h"
#include "form/form_template.h"
#include "memo/flag_scope.h"
#include "app/line_field.h"
#include "app/row_number_field.h"
#include "app/sjis_text.h"
#include "app/standard_dialogs.h"
#include "app/table_menu.h"
#include "app/z_list.h"

namespace tav1 {
namespace {

// Puts `text` into a field with the cursor before its first character, so that the field
// shows the start of a text longer than itself, as the edit control of the original platform
// does after its text is set (QLineEdit would show the end).
void ShowFromStart(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}


}  // namespace

CTav1View::CTav1View(CTav1Doc& doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_commands(doc, *this), m_units(FormFont()), m_progress(this) {
  setFont(FormFont());
  m_fieldColour = palette().color(QPalette::Active, QPalette::Base);
  const QRect formRect = m_units.ToPixels(0, 0, kFormWidth, kFormHeight);
  setFixedSize(formRect.size());
  CreateControls();
  ConnectCommands();
  m_tableMenu = new TableMenu(*this);
  m_tableMenu->AttachToList(m_fileList);
  for (int row = 0; row < kGridRows; ++row) {
    for (QWidget* field : m_grid[row].Fields()) {
      m_tableMenu->AttachToField(field, row);
    }
  }
}

CTav1View::~CTav1View() = default;

std::array<CTav1View::GridRowWidgets, kGridRows> CTav1View::MakeGrid() {
  return [&]<size_t... row>(std::index_sequence<row...>) {
    return std::array<GridRowWidgets, kGridRows>{GridRowWidgets(static_cast<int>(row))...};
  }(std::make_index_sequence<kGridRows>());
}

void CTav1View::CreateControls() {
  QWidget* previousTabStop = nullptr;
  for (const ControlTemplate& control : FormTemplate()) {
    QWidget* widget = CreateControl(control);
    widget->setGeometry(m_units.ToPixels(control.x, control.y, control.width, control.height));
    if (control.id != control_id::kNone) widget->setObjectName(QString::number(control.id));
    if ((control.styles & kTabStop) != 0) {
      if (previousTabStop != nullptr) QWidget::setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    } else {
      widget->setFocusPolicy(Qt::NoFocus);
    }
  }
  LevelFileListWithGrid();
}

QWidget* CTav1View::CreateControl(const ControlTemplate& control) {
  const QString text = QString::fromUtf8(control.text);
  const int id = control.id;
  switch (control.kind) {
    case ControlKind::listView: {
      m_fileList = new CZList(this);
      return m_fileList;
    }
    case ControlKind::pushButton: {
      auto* button = new QPushButton(text, this);
      button->setAutoDefault(false);
      button->setFocusPolicy(Qt::StrongFocus);
      if (QPushButton** member = ButtonMember(id)) *member = button;
      return button;
    }
    case ControlKind::scrollBar: {
      m_scrollBar = new GridScrollBar(this);
      m_scrollBar->setRange(0, 0);
      m_scrollBar->setSingleStep(1);
      m_scrollBar->setPageStep(1);  // a page step moves one row, like a line step
      return m_scrollBar;
    }
    case ControlKind::label: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(((control.styles & kCentred) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
                          Qt::AlignTop);
      if ((control.styles & kBorder) != 0) label->setFrameStyle(QFrame::Box | QFrame::Plain);
      return label;
    }
    case ControlKind::edit:
      break;
  }

  for (GridRowWidgets& row : m_grid) {
    if (id == row.numberId) {
      row.number = new RowNumberField(this);
      return row.number;
    }
  }

  QLineEdit* edit = nullptr;
  if ((control.styles & kReadOnly) != 0) {
    edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setAcceptDrops(false);
    // A read-only field has the dialog's colour, as on the original platform.
    edit->setBackgroundRole(QPalette::Window);
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    edit->setPalette(colours);
  } else {
    auto* field = new LineField(this);
    for (GridRowWidgets& row : m_grid) {
      if (id == row.line1Id) row.line1 = field;
      if (id == row.line2Id) row.line2 = field;
      if (id == row.marksId) row.marks = field;
    }
    if (id == control_id::kStartNumber) m_startNumberField = field;
    field->SetHoldsOnlyWhatFits((control.styles & kNoAutoScroll) != 0);
    edit = field;
  }
  if (id == control_id::kFolder) m_folderField = edit;
  edit->setFrame((control.styles & kNoBorder) == 0);
  if ((control.styles & kRightAligned) != 0) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit->setFocusPolicy(Qt::StrongFocus);
  return edit;
}

void CTav1View::LevelFileListWithGrid() {
  // Each list row is as high as the distance between two line fields, and the first starts
  // level with the first line field, so that a file name stays beside its memo lines.
  QVector<int> heights;
  for (int row = 0; row < kGridRows; ++row) {
    const int top = m_units.ToPixelsY(kGridFirstRowY + kGridRowPitch * row);
    heights.push_back(m_units.ToPixelsY(kGridFirstRowY + kGridRowPitch * (row + 1)) - top);
  }
  // The rows start below the list's frame and a gap, level with the first line field.
  const int frame = m_fileList->frameWidth();
  const int gap = m_units.ToPixelsY(kGridFirstRowY) - m_fileList->geometry().top() - frame;
  m_fileList->SetRowHeights(heights, std::max(0, gap));
}

QPushButton** CTav1View::ButtonMember(int id) {
  switch (id) {
    case control_id::kAddFiles: return &m_addFilesButton;
    case control_id::kDelete: return &m_deleteButton;
    case control_id::kMoveDown: return &m_moveDownButton;
    case control_id::kClearAll: return &m_clearAllButton;
    case control_id::kMoveUp: return &m_moveUpButton;
    case control_id::kExecute: return &m_executeButton;
    case control_id::kNumbering: return &m_numberingButton;
    case control_id::kQuit: return &m_quitButton;
    default: return nullptr;
  }
}

void CTav1View::ConnectCommands() {
  const auto connectButton = [this](QPushButton* button, void (MemoCommands::*command)()) {
    connect(button, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
  };
  connectButton(m_addFilesButton, &MemoCommands::OnAddFiles);
  connectButton(m_deleteButton, &MemoCommands::OnDelete);
  connectButton(m_moveDownButton, &MemoCommands::OnMoveDown);
  connectButton(m_clearAllButton, &MemoCommands::OnClearAll);
  connectButton(m_moveUpButton, &MemoCommands::OnMoveUp);
  connectButton(m_executeButton, &MemoCommands::OnExecute);
  connectButton(m_numberingButton, &MemoCommands::OnNumbering);
  connect(m_quitButton, &QPushButton::clicked, this, &CTav1View::OnQuit);

  // Every action on the bar reaches the grid's scroll handler, also one that cannot move the
  // bar (valueChanged would not come then); a value set from outside an action, too.
  connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &CTav1View::OnScrollAction);
  connect(m_scrollBar, &QScrollBar::valueChanged, this, &CTav1View::OnVScroll);
  for (int row = 0; row < kGridRows; ++row) {
    // textEdited comes only from the user (typing, cut, paste, undo), never from setText:
    // text that the program puts into a field marks nothing.
    connect(m_grid[row].line1, &QLineEdit::textEdited, this,
            [this, row] { OnLineChanged(1, row); });
    connect(m_grid[row].line2, &QLineEdit::textEdited, this,
            [this, row] { OnLineChanged(2, row); });
  }
}

void CTav1View::OnInitialUpdate() {
  m_commands.topIndex = 0;
  m_commands.startNumber = 1;
  RefreshGrid();
  const QSignalBlocker blocker(m_scrollBar);
  m_scrollBar->setRange(0, 0);
}

void CTav1View::RunCommand(void (MemoCommands::*command)()) {
  if (m_commandRunning) return;
  {
    FlagScope running(m_commandRunning);
    (m_commands.*command)();
  }
  m_progress.Finish();
}

void CTav1View::AddDroppedPaths(std::vector<std::string> nativePaths) {
  if (m_commandRunning || nativePaths.empty()) return;
  {
    FlagScope running(m_commandRunning);
    std::vector<DrawingPath> paths;
    paths.reserve(nativePaths.size());
    for (std::string& path : nativePaths) paths.emplace_back(std::move(path));
    m_commands.AddPaths(std::move(paths));
  }
  m_progress.Finish();
}

void CTav1View::RefreshGrid() {
  const GridSnapshot grid = m_commands.Snapshot();

  m_fileList->clear();  // also drops the selection
  m_fileList->SetTopIndex(grid.scrollPosition);
  for (int row = 0; row < kGridRows; ++row) {
    const GridRowView& shown = grid.rows[row];
    m_fileList->AddRow(QString::fromUtf8(shown.fileName.Utf8()),
                       QString::fromUtf8(shown.path.Utf8()));
    ShowFromStart(m_grid[row].line1, FromSjis(shown.line1));
    ShowFromStart(m_grid[row].line2, FromSjis(shown.line2));
    ShowFromStart(m_grid[row].marks, QString::fromUtf8(shown.marks));
    m_grid[row].number->SetNumber(shown.rowNumber);
    ShadeGridRow(row, shown.shaded);
  }
  ShowFromStart(m_folderField, QString::fromUtf8(grid.folder.Utf8()));

  {
    // The range only: the position stays where it is, clamped by the bar, and topIndex with it.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, grid.scrollMaximum);
  }
  for (int row = 0; row < kGridRows; ++row) {
    m_grid[row].line1->setModified(false);
    m_grid[row].line2->setModified(false);
  }
  ShowFromStart(m_startNumberField, QString::number(grid.startNumber));
}

void CTav1View::ShadeGridRow(int gridRow, bool shaded) {
  const QColor colour = shaded ? QColor::fromRgb(kShadedFieldColour) : m_fieldColour;
  for (LineField* field : m_grid[gridRow].Fields()) {
    QPalette colours = field->palette();
    if (colours.color(QPalette::Base) == colour) continue;
    colours.setColor(QPalette::Base, colour);
    field->setPalette(colours);
  }
}

void CTav1View::OnVScroll(int position) { m_commands.ScrollTo(position); }

void CTav1View::OnScrollAction(int action) {
  // Called before the bar takes the action's position: value() is still where the bar stood,
  // sliderPosition() where the thumb was dragged to.
  ScrollAction scroll = ScrollAction::other;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: scroll = ScrollAction::lineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: scroll = ScrollAction::lineDown; break;
    case QAbstractSlider::SliderPageStepSub: scroll = ScrollAction::pageUp; break;
    case QAbstractSlider::SliderPageStepAdd: scroll = ScrollAction::pageDown; break;
    case QAbstractSlider::SliderMove: scroll = ScrollAction::thumb; break;
    case QAbstractSlider::SliderToMinimum: scroll = ScrollAction::top; break;
    case QAbstractSlider::SliderToMaximum: scroll = ScrollAction::bottom; break;
    default: break;
  }
  m_commands.OnVScroll(scroll, m_scrollBar->value(), m_scrollBar->sliderPosition());
}

void CTav1View::OnLineChanged(int line, int gridRow) {
  const LineField* field = (line == 1 ? m_grid[gridRow].line1 : m_grid[gridRow].line2);
  if (!m_commands.SetLineFromUser(gridRow, line, ToSjis(field->text()))) return;
  ShowFromStart(m_grid[gridRow].marks,
                QString::fromUtf8(m_commands.Snapshot().rows[gridRow].marks));
}

void CTav1View::OnQuit() {
  // Closing now would destroy the form inside its own click handler: ask after it returns.
  QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
}

void CTav1View::wheelEvent(QWheelEvent* event) {
  const QRect grid = m_fileList->geometry().united(m_scrollBar->geometry());
  const int notches = event->angleDelta().y() / 120;
  if (!grid.contains(event->position().toPoint()) || notches == 0) {
    event->ignore();
    return;
  }
  for (int step = 0; step < std::abs(notches); ++step) {
    m_scrollBar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub
                                           : QAbstractSlider::SliderSingleStepAdd);
  }
  event->accept();
}

void CTav1View::ShowMessage(const std::string& text) {
  // The message comes first: no progress window covers it or takes its keys.
  const ProgressDisplay::MessageScope messageFirst(m_progress);
  if (m_showMessage) {
    m_showMessage(text);
    return;
  }
  MakeMessageBox(this, QString::fromUtf8(text))->exec();
}

std::vector<std::string> CTav1View::ChooseFiles(const std::string& initialFolder) {
  if (m_chooseFiles) return m_chooseFiles(initialFolder);
  const std::unique_ptr<DrawingFileDialog> dialog =
      MakeDrawingFileDialog(this, QString::fromUtf8(initialFolder));
  std::vector<std::string> paths;
  if (dialog->exec() != QDialog::Accepted) return paths;
  for (const QString& file : dialog->ChosenFiles()) {
    paths.push_back(QFile::encodeName(file).toStdString());
  }
  return paths;
}

int CTav1View::SelectedGridRow() const { return m_fileList->SelectedRow(); }

void CTav1View::SelectGridRow(int row) {
  m_fileList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

SjisText CTav1View::StartNumberText() const { return ToSjis(m_startNumberField->text()); }

void CTav1View::SetScrollPosition(int position) {
  const QSignalBlocker blocker(m_scrollBar);
  m_scrollBar->setValue(position);
}

void CTav1View::Refresh() { RefreshGrid(); }

bool CTav1View::ReportProgress(size_t done, size_t total, const std::string& path) {
  return m_progress.Report(done, total, QString::fromUtf8(path));
}

}  // namespace tav1
