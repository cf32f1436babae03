// The whole window on the offscreen platform over drawings in a temporary folder: the file
// chooser answers from a script and the message boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "form/form_template.h"
#include "app/main_frame.h"
#include "app/row_number_field.h"
#include "app/sjis_text.h"
#include "app/tav1_app.h"
#include "app/tav1_view.h"
#include "app/z_list.h"
#include "format/drawing_slot.h"
#include "memo/drawing_file.h"
#include "memo/memo_entry.h"
#include "platform/env.h"
#include "tests/support/call_faults.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_env.h"
#include "tests/support/memo_text_printers.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {

// The Shift_JIS form of UTF-8 text, for expectations written in readable form.
inline SjisText Sjis(const char* utf8) { return ToSjis(QString::fromUtf8(utf8)); }

// Types `text` into `widget` as key presses carrying the characters, one character (code
// point) a key: QTest's own typing takes ASCII only.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const uint codePoint : text.toUcs4()) {
    const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

inline constexpr Mark kUnchanged = Mark::unchanged;
inline constexpr Mark kChanged = Mark::changed;
inline constexpr Mark kDone = Mark::done;

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.InitInstance());
    View().SetMessagePresenter([this](const std::string& text) { messages.push_back(text); });
    View().SetFileChooser([this](const std::string& folder) {
      chooserFolders.push_back(folder);
      std::vector<std::string> answer;
      if (!chooserAnswers.empty()) {
        answer = chooserAnswers.front();
        chooserAnswers.pop_front();
      }
      return answer;
    });
  }

  CTav1View& View() const { return app.View(); }
  MemoCommands& Commands() const { return app.View().Commands(); }
  std::vector<MemoEntry>& Entries() const { return app.Doc().entries; }

  template <typename Widget>
  Widget* Find(int id) const {
    auto* widget = View().findChild<Widget*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
  }
  QLineEdit* Line1(int row) const { return Find<QLineEdit>(control_id::kLine1First + row); }
  QLineEdit* Line2(int row) const { return Find<QLineEdit>(control_id::kLine2First + row); }
  QLineEdit* Marks(int row) const { return Find<QLineEdit>(control_id::kMarksFirst + row); }
  RowNumberField* RowNumber(int row) const {
    return Find<RowNumberField>(control_id::RowNumber(row));
  }
  QScrollBar* ScrollBar() const { return Find<QScrollBar>(control_id::kScrollBar); }
  CZList* FileList() const { return Find<CZList>(control_id::kFileList); }
  QLineEdit* StartNumber() const { return Find<QLineEdit>(control_id::kStartNumber); }
  QLineEdit* Folder() const { return Find<QLineEdit>(control_id::kFolder); }

  void Click(int id) const { QTest::mouseClick(Find<QPushButton>(id), Qt::LeftButton); }

  // Writes a small drawing with `memo` (Shift_JIS) into the temporary folder.
  std::string MakeDrawing(const std::string& name, const std::string& memo) {
    DrawingRecipe recipe;
    recipe.memo = memo;
    recipe.entities = 6;
    recipe.blocks = 1;
    recipe.seed = ++m_seed;
    const std::string path = dir.PathOf(name);
    WriteDrawingFile(recipe, path);
    return path;
  }

  // Drawings named d00.jww, d01.jww, ... with the memo "line1 k" CR LF "line2 k", added
  // through the file chooser.
  void AddNumberedDrawings(int count) {
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
      const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
      paths.push_back(MakeDrawing("d" + number + ".jww", "one " + number + "\r\ntwo " + number));
    }
    Choose(paths);
  }

  // Presses "ﾌｧｲﾙ選択(追加)" with the user choosing `paths`.
  void Choose(const std::vector<std::string>& paths) {
    chooserAnswers.push_back(paths);
    Click(control_id::kAddFiles);
  }

  // The file names shown in the file list, grid row 0 first.
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> names;
    for (int row = 0; row < FileList()->count(); ++row) {
      names.push_back(FileList()->item(row)->text().toStdString());
    }
    return names;
  }

  // Selects grid row `row` with a mouse click on the file list.
  void ClickListRow(int row) const {
    CZList* list = FileList();
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  }

  // The memo as a drawing file on disk holds it.
  static std::string MemoOnDisk(const std::string& path) {
    jww::DrawingSlot slot;
    const std::optional<jww::DrawingError> failure = WithDrawingFile(
        platform::Env::Native(), path, [&](jww::CFile& file) { return slot.LoadFrom(file); });
    EXPECT_FALSE(failure.has_value()) << path;
    return slot.kiso.m_strMemo.Sjis();
  }

  TempDir dir;
  FaultyEnv files{platform::Env::Native()};  // no faults unless a test sets them
  CTav1App app{files};
  std::vector<std::string> messages;
  std::vector<std::string> chooserFolders;
  std::deque<std::vector<std::string>> chooserAnswers;

 private:
  uint64_t m_seed = 0;
};

}  // namespace tav1::test
