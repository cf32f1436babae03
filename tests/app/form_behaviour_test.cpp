// The shared table of form behaviours (form_behaviours.h) run against the Qt window: the real
// widgets on the offscreen platform, clicked, scrolled and typed into with QTest as a user
// would, the file chooser answered from the table's drawings and the message boxes recorded.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include "app/grid_scroll_bar.h"
#include "tests/app/form_behaviours.h"
#include "tests/app/form_fixture.h"

namespace tav1::test {
namespace {

// One window per case: the form fixture, made and set up by the case's loop.
class FormWindow : public FormTest {
 public:
  // GoogleTest leaves TestBody pure virtual, so it needs a body before the loop at the end can
  // make a window as a plain object. SetUp and TearDown are made public below for the same loop to
  // call.
  void TestBody() override {}
  using FormTest::SetUp;
  using FormTest::TearDown;
  // Lets the driver use protected members inherited from FormTest, which C++ allows here only
  // through a FormWindow, not through a plain FormTest reference.
  friend class QtFormDriver;
};

// Turns each step of the shared table into events on real widgets and reads the result back from
// them. It keeps no state of its own beyond the window reference.
class QtFormDriver : public form::FormDriver {
 public:
  explicit QtFormDriver(FormWindow& form) : m_form(form) {}

  // With no paths the chooser is never answered, so the table stays empty, as the case that
  // executes without files needs.
  void Start(const std::vector<std::string>& paths) override {
    if (!paths.empty()) m_form.Choose(paths);
  }
  void Click(int id) override { m_form.Click(id); }
  void SelectGridRow(int row) override { m_form.ClickListRow(row); }

  // Asks the style where the bar's parts lie at this moment, so the clicks hit them whatever the
  // bar's size, range or position. The option is filled afresh on each call because earlier steps
  // move the thumb and change the range.
  void DoScroll(form::Scroll how, int thumb) override {
    auto* bar = static_cast<GridScrollBar*>(m_form.ScrollBar());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const auto rect = [&](QStyle::SubControl part) {
      return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    };
    const QRect groove = rect(QStyle::SC_ScrollBarGroove);
    const auto click = [&](QPoint point) { QTest::mouseClick(bar, Qt::LeftButton, {}, point); };
    switch (how) {
      case form::Scroll::arrowUp: click(rect(QStyle::SC_ScrollBarSubLine).center()); break;
      case form::Scroll::arrowDown: click(rect(QStyle::SC_ScrollBarAddLine).center()); break;
      // Two pixels inside the groove's end, next to the arrow. With the thumb at that same end the
      // point would fall on the thumb, not the trough.
      case form::Scroll::troughUp: click(QPoint(groove.center().x(), groove.top() + 2)); break;
      case form::Scroll::troughDown: click(QPoint(groove.center().x(), groove.bottom() - 2)); break;
      case form::Scroll::thumbTo: {
        // The thumb taken by the mouse, dragged to the place of position `thumb` and let go.
        const QRect slider = rect(QStyle::SC_ScrollBarSlider);
        // The distance the thumb's top edge can travel. With a groove at 16 of height 200, a thumb
        // of 40 and the range 0..4, span is 160; position 2 lies 80 along it, so the thumb's
        // centre goes to 16 + 20 + 80 = 116. Aiming at the centre matches the press below, which
        // grabs the thumb there.
        const int span = groove.height() - slider.height();
        const int to = groove.top() + slider.height() / 2 +
                       QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), thumb, span);
        const QPoint target(slider.center().x(), to);
        QTest::mousePress(bar, Qt::LeftButton, {}, slider.center());
        // QTest::mouseMove takes no button, so the move is built by hand with the left button
        // held; without it the bar would not see a drag.
        QMouseEvent move(QEvent::MouseMove, target, bar->mapToGlobal(target), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, target);
        break;
      }
      case form::Scroll::wheelUp:
      case form::Scroll::wheelDown: {
        // Over a line field in the middle of the grid, which passes the wheel on to the form
        // (a wheel event made here reaches only the widget it is sent to).
        QLineEdit* field = m_form.Line1(4);
        // A wheel event's position is relative to the widget that receives it, here the view, so
        // the field's centre is mapped into the view.
        const QPoint at = field->mapTo(&m_form.View(), field->rect().center());
        QWheelEvent wheel(at, m_form.View().mapToGlobal(at), QPoint(),
                          QPoint(0, how == form::Scroll::wheelUp ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_form.View(), &wheel);
        break;
      }
    }
  }

  void Type(int id, const std::string& utf8) override {
    TypeText(m_form.Find<QLineEdit>(id), QString::fromUtf8(utf8));
  }

  // Focus is set only when missing, and the caret and selection carry over between steps: End,
  // Shift+Home and then Ctrl+C copies the whole line.
  void Press(int id, form::Key key) override {
    QLineEdit* field = m_form.Find<QLineEdit>(id);
    if (!field->hasFocus()) field->setFocus();
    const auto press = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
      QTest::keyClick(field, k, modifiers);
    };
    switch (key) {
      case form::Key::home: press(Qt::Key_Home, Qt::NoModifier); break;
      case form::Key::end: press(Qt::Key_End, Qt::NoModifier); break;
      case form::Key::shiftHome: press(Qt::Key_Home, Qt::ShiftModifier); break;
      case form::Key::cut: press(Qt::Key_X, Qt::ControlModifier); break;
      case form::Key::copy: press(Qt::Key_C, Qt::ControlModifier); break;
      case form::Key::paste: press(Qt::Key_V, Qt::ControlModifier); break;
      case form::Key::undo: press(Qt::Key_Z, Qt::ControlModifier); break;
      case form::Key::shiftDelete: press(Qt::Key_Delete, Qt::ShiftModifier); break;
      case form::Key::ctrlInsert: press(Qt::Key_Insert, Qt::ControlModifier); break;
      case form::Key::shiftInsert: press(Qt::Key_Insert, Qt::ShiftModifier); break;
      case form::Key::altBackspace: press(Qt::Key_Backspace, Qt::AltModifier); break;
    }
  }

  void SetClipboard(const std::string& utf8) override {
    QApplication::clipboard()->setText(QString::fromUtf8(utf8));
  }
  std::string Clipboard() override { return QApplication::clipboard()->text().toStdString(); }

  std::string Tooltip(int id, int row) override {
    // A tip left from an earlier hover would otherwise be read as this one's.
    HideTooltip();
    QWidget* target = nullptr;
    QPoint at;
    if (id == control_id::kFileList) {
      CZList* list = m_form.FileList();
      // The viewport is the widget the mouse is over in a list, and visualItemRect gives viewport
      // coordinates.
      target = list->viewport();
      at = list->visualItemRect(list->item(row)).center();
    } else {
      target = m_form.Find<QWidget>(id);
      at = target->rect().center();
    }
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    // sendEvent returns after the event is handled, so a tip not visible by now means none was
    // shown.
    if (!QToolTip::isVisible()) return {};
    QString text = QToolTip::text();
    // The table expects plain text, so markup is removed before the comparison.
    if (Qt::mightBeRichText(text)) {
      QTextDocument document;
      document.setHtml(text);
      text = document.toPlainText();
    }
    HideTooltip();
    return text.toStdString();
  }

  static void HideTooltip() {
    QToolTip::hideText();  // the tip goes after a short while
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  }

  std::string Text(int id) override {
    // Row numbers are shown in a different widget class from the line fields, so the id decides
    // which type to look up.
    if (id >= control_id::RowNumber(0) && id <= control_id::RowNumber(kGridRows - 1)) {
      return m_form.Find<RowNumberField>(id)->text().toStdString();
    }
    return m_form.Find<QLineEdit>(id)->text().toStdString();
  }
  // The row must have an item, even where its text is empty, as the item is used unchecked.
  std::string ListText(int row) override {
    return m_form.FileList()->item(row)->text().toStdString();
  }
  int ScrollPosition() override { return m_form.ScrollBar()->value(); }
  int ScrollMaximum() override { return m_form.ScrollBar()->maximum(); }
  std::vector<std::string> Messages() override { return m_form.messages; }
  std::string ShownPath(const std::string& path) override { return path; }

  // The window is activated first so that its fields can take the keyboard focus. The qualified
  // call is needed because this member hides the free function of the same name.
  void Run(const form::Case& c) {
    m_form.app.MainFrame().activateWindow();
    form::Run(c, *this, m_form.dir);
  }

 private:
  FormWindow& m_form;
};

// A fresh window for each case keeps marks, scroll position and recorded messages from reaching
// the next. The clipboard outlives the window, so the cases that paste set it first.
TEST(QtFormBehaviourTest, TheQtWindowShowsEveryBehaviourOfTheSharedTable) {
  for (const form::Case& c : form::Cases()) {
    SCOPED_TRACE(c.name);
    FormWindow window;
    window.SetUp();
    QtFormDriver driver(window);
    driver.Run(c);
    window.TearDown();
  }
}

}  // namespace
}  // namespace tav1::test
