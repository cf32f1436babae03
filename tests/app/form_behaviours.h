// Form behaviours that both windows must show alike: one table of cases (keys, scrolling, marks,
// messages, tooltips) that the Qt window's tests run through QTest on the offscreen platform
// (tests/app/form_behaviour_test.cpp) and tav1.exe's tests run through its window driver under
// wine (tests/app-win32/form_behaviour_test.cpp). Each window gets a FormDriver that does what
// a user does, as the user does it where the driver can (clicks on the scroll bar's arrows and
// trough, the wheel, keys), and reads back what the window shows. Neither window can drift from
// the table without its test failing.
//
// Header only, without Qt or Win32: both test programs include it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/form_template.h"
#include "format/drawing_slot.h"
#include "memo/drawing_file.h"
#include "memo/line_input.h"
#include "memo/memo_messages.h"
#include "memo/sjis_text.h"
#include "platform/env.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/temp_dir.h"

namespace tav1::test::form {

// A way to move the grid, done on the scroll bar or with the wheel as a user does it.
enum class Scroll {
  arrowUp,     // a click on the bar's upper arrow
  arrowDown,   // a click on the lower arrow
  troughUp,    // a click into the trough just below the upper arrow
  troughDown,  // a click into the trough just above the lower arrow
  thumbTo,     // the thumb dragged to `Step::target` and let go
  wheelUp,     // one notch of the wheel over the grid
  wheelDown,
};

// Keys pressed in a field that has the focus.
enum class Key {
  home,
  end,
  shiftHome,  // selects from the caret back to the start
  cut,        // Ctrl+X
  copy,       // Ctrl+C
  paste,      // Ctrl+V
  undo,       // Ctrl+Z
  shiftDelete,   // cut
  ctrlInsert,    // copy
  shiftInsert,   // paste
  altBackspace,  // undo
};

// What the user does in one step.
enum class Act {
  click,         // the button `target`
  selectRow,     // a click on file-list row `target`
  scroll,        // `scroll`; `target` is the thumb's position for Scroll::thumbTo
  type,          // types `text` at the caret of field `target`, a character a key
  key,           // presses `key` in field `target`, giving it the focus first
  setClipboard,  // the clipboard holds `text`
  removeFile,    // the drawing named `text` is removed from the disk
  makeReadOnly,  // the drawing named `text` is made read-only
  hover,         // the mouse rests on field `target`, or on file-list row `row` when `target`
                 // is the list; `expect` is the tooltip's text ("" for none)
};

struct Step {
  explicit Step(Act what, int on = 0, std::string with = {})
      : act(what), target(on), text(std::move(with)) {}

  Act act;
  int target = 0;
  std::string text;
  Scroll scroll = Scroll::arrowUp;
  Key key = Key::home;
  int row = 0;
  // Checked after the step when given: the text of field `target` (for hover: the tooltip), and
  // the number shown in the first grid row.
  std::optional<std::string> expect;
  int rowNumberAfter = 0;
};

struct Drawing {
  std::string name;  // in the drawings' folder
  std::string memo;  // UTF-8; written as Shift_JIS
};

// The checks when a case has run; each is skipped when left empty.
struct Expect {
  int rowNumber = 0;                  // shown in the first grid row
  std::vector<std::string> names;     // the file list, from grid row 0
  std::vector<std::pair<int, std::string>> fields;  // control id and its text
  // Fields whose text must be a start of the text given, shorter than it and not empty: what a
  // field that holds only what fits its width took of it.
  std::vector<std::pair<int, std::string>> cutFields;
  std::optional<std::vector<std::string>> messages;  // every message of the case, in order
  int scrollPosition = -1;
  int scrollMaximum = -1;
  std::optional<std::string> clipboard;
  std::vector<std::pair<std::string, std::string>> memos;  // drawing name and its memo on disk
};

struct Case {
  Case(std::string caseName, std::vector<Drawing> caseDrawings)
      : name(std::move(caseName)), drawings(std::move(caseDrawings)) {}

  std::string name;
  std::vector<Drawing> drawings;  // in the table at the start, in this order
  std::vector<Step> steps;
  Expect expect;
};

// The window under test, steered from outside.
class FormDriver {
 public:
  virtual ~FormDriver() = default;
  // Opens the window with `paths` in its table, added as the add button adds them.
  virtual void Start(const std::vector<std::string>& paths) = 0;
  virtual void Click(int id) = 0;
  virtual void SelectGridRow(int row) = 0;
  virtual void DoScroll(Scroll how, int thumb) = 0;
  virtual void Type(int id, const std::string& utf8) = 0;
  virtual void Press(int id, Key key) = 0;
  virtual void SetClipboard(const std::string& utf8) = 0;
  virtual std::string Clipboard() = 0;
  // The tooltip shown while the mouse rests on field `id` (or list row `row`), "" for none.
  virtual std::string Tooltip(int id, int row) = 0;
  virtual std::string Text(int id) = 0;
  virtual std::string ListText(int row) = 0;
  virtual int ScrollPosition() = 0;
  virtual int ScrollMaximum() = 0;
  // Every message the window showed (and that was answered with OK), in order.
  virtual std::vector<std::string> Messages() = 0;
  // A drawing's path as the window shows it.
  virtual std::string ShownPath(const std::string& path) = 0;
};

inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string SjisOf(const std::string& utf8) { return SjisFromUtf8(utf8).text.Bytes(); }

// The memo of the drawing at `path`, in UTF-8.
inline std::string MemoOnDisk(const std::string& path) {
  jww::DrawingSlot slot;
  const std::optional<jww::DrawingError> failure = WithDrawingFile(
      platform::Env::Native(), path, [&](jww::CFile& file) { return slot.LoadFrom(file); });
  if (failure) return "(" + failure->message + ")";
  return Utf8FromArchiveString(slot.kiso.m_strMemo);
}

inline std::string Number(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

// Drawings d00.jww, d01.jww, ... with the memo "one NN" CR LF "two NN".
inline std::vector<Drawing> Numbered(int count) {
  std::vector<Drawing> drawings;
  for (int k = 0; k < count; ++k) {
    drawings.push_back({"d" + Number(k) + ".jww", "one " + Number(k) + "\r\ntwo " + Number(k)});
  }
  return drawings;
}

inline std::vector<std::string> NamesFrom(int first, int count) {
  std::vector<std::string> names;
  for (int k = first; k < first + count; ++k) names.push_back("d" + Number(k) + ".jww");
  return names;
}

inline Step ScrollStep(Scroll how, int rowNumberAfter, int thumb = 0) {
  Step step{Act::scroll};
  step.scroll = how;
  step.target = thumb;
  step.rowNumberAfter = rowNumberAfter;
  return step;
}
inline Step KeyStep(int field, Key key, std::optional<std::string> expect = std::nullopt) {
  Step step{Act::key, field};
  step.key = key;
  step.expect = std::move(expect);
  return step;
}
inline Step TypeStep(int field, std::string text, std::optional<std::string> expect = std::nullopt) {
  Step step{Act::type, field, std::move(text)};
  step.expect = std::move(expect);
  return step;
}
inline Step ClickStep(int id) { return Step{Act::click, id}; }
inline Step SelectStep(int row) { return Step{Act::selectRow, row}; }
inline Step ClipboardStep(std::string text) { return Step{Act::setClipboard, 0, std::move(text)}; }
inline Step FileStep(Act act, std::string name) { return Step{act, 0, std::move(name)}; }
inline Step HoverStep(int id, int row, std::string tooltip) {
  Step step{Act::hover, id};
  step.row = row;
  step.expect = std::move(tooltip);
  return step;
}

// Stands for the whole path of the drawing named after it in a hover's expected tooltip.
inline const std::string kPathOf = "path of ";

inline std::string NotWritten(const std::vector<std::pair<std::string, std::string_view>>& rows,
                              size_t more = 0) {
  std::string text = std::to_string(rows.size() + more) + std::string(kMsgNotWrittenPrefix);
  for (const auto& [name, reason] : rows) text += "\n" + name + ": " + std::string(reason);
  if (more > 0) text += "\nほか " + std::to_string(more) + " 件";
  return text;
}

inline const std::vector<Case>& Cases() {
  using namespace control_id;
  const int line1 = kLine1First;
  const int line2 = kLine2First;
  const int marks = kMarksFirst;
  static const std::vector<Case> cases = [&] {
    std::vector<Case> all;

    // Nine drawings, one row down, the ninth deleted: eight rows, the range 0..0, the grid
    // still from row 1 on. Every scroll action, also one that cannot move the bar, shows the
    // first drawing again.
    for (const auto& [how, name] :
         {std::pair{Scroll::arrowUp, "the upper arrow"}, std::pair{Scroll::arrowDown, "the lower arrow"},
          std::pair{Scroll::troughDown, "the trough"}, std::pair{Scroll::wheelUp, "the wheel up"},
          std::pair{Scroll::wheelDown, "the wheel down"}, std::pair{Scroll::thumbTo, "the thumb"}}) {
      Case c{std::string("a deleted row comes back with ") + name, Numbered(9)};
      c.steps = {ScrollStep(Scroll::arrowDown, 2), SelectStep(7), ClickStep(kDelete)};
      c.steps.back().rowNumberAfter = 2;  // the grid stays where it was
      c.steps.push_back(ScrollStep(how, 1, 0));
      c.expect.rowNumber = 1;
      c.expect.names = {"d00.jww", "d01.jww", "d02.jww", "d03.jww", "d04.jww",
                        "d05.jww", "d06.jww", "d07.jww", "", ""};
      c.expect.scrollPosition = 0;
      c.expect.scrollMaximum = 0;
      all.push_back(std::move(c));
    }

    {
      Case c{"every scroll action moves one row, within the range", Numbered(12)};
      c.steps = {ScrollStep(Scroll::arrowDown, 2),  ScrollStep(Scroll::troughDown, 3),
                 ScrollStep(Scroll::wheelDown, 4),  ScrollStep(Scroll::wheelDown, 5),
                 ScrollStep(Scroll::arrowDown, 5),  ScrollStep(Scroll::wheelDown, 5),
                 ScrollStep(Scroll::arrowUp, 4),    ScrollStep(Scroll::troughUp, 3),
                 ScrollStep(Scroll::wheelUp, 2),    ScrollStep(Scroll::thumbTo, 5, 4),
                 ScrollStep(Scroll::thumbTo, 3, 2), ScrollStep(Scroll::arrowUp, 2),
                 ScrollStep(Scroll::arrowUp, 1),    ScrollStep(Scroll::arrowUp, 1)};
      c.expect.scrollMaximum = 4;
      c.expect.scrollPosition = 0;
      c.expect.names = NamesFrom(0, 10);
      all.push_back(std::move(c));
    }

    {
      // At the end of a table of eight the grid cannot move, and still a scroll replaces what
      // was typed where nothing is stored.
      Case c{"a scroll that cannot move still replaces text typed where nothing is stored",
             Numbered(8)};
      c.steps = {TypeStep(line1 + 9, "lost", "lost"), TypeStep(marks, "x", "x□□"),
                 KeyStep(kStartNumber, Key::end), KeyStep(kStartNumber, Key::shiftHome),
                 TypeStep(kStartNumber, "7", "7"), ScrollStep(Scroll::arrowDown, 1)};
      c.expect.fields = {{line1 + 9, ""}, {marks, "□□"}, {kStartNumber, "1"}};
      all.push_back(std::move(c));
    }

    {
      Case c{"typing marks its line, and execute writes it with nothing to say", Numbered(3)};
      c.steps = {KeyStep(line2 + 1, Key::end), TypeStep(line2 + 1, "X号", "two 01X号"),
                 TypeStep(line1 + 5, "nothing here", "nothing here")};
      c.expect.fields = {{marks, "□□"}, {marks + 1, "□■"}, {marks + 2, "□□"}};
      all.push_back(c);
      c.name = "execute writes the typed line and says nothing when all is written";
      c.steps.push_back(ClickStep(kExecute));
      c.expect.fields = {{marks + 1, "□済"}, {line2 + 1, "two 01X号"}, {line1 + 5, ""}};
      c.expect.messages = std::vector<std::string>{};
      c.expect.memos = {{"d01.jww", "one 01\r\ntwo 01X号"}, {"d00.jww", "one 00\r\ntwo 00"}};
      all.push_back(std::move(c));
    }

    {
      // Cut, copy, paste and undo by their keys; each edit reaches the row at once.
      Case c{"cut, copy, paste and undo keys edit a line field", Numbered(1)};
      c.steps = {
          ClipboardStep("old"),
          KeyStep(line1, Key::end),
          KeyStep(line1, Key::shiftHome),
          KeyStep(line1, Key::copy, "one 00"),
          KeyStep(line1, Key::cut, ""),
          KeyStep(line1, Key::paste, "one 00"),
          KeyStep(line1, Key::paste, "one 00one 00"),
          KeyStep(line1, Key::undo, "one 00"),
          KeyStep(line1, Key::end),
          KeyStep(line1, Key::shiftHome),
          KeyStep(line1, Key::shiftDelete, ""),
          KeyStep(line1, Key::shiftInsert, "one 00"),
          KeyStep(line1, Key::altBackspace, ""),
          TypeStep(line1, "q", "q"),
          KeyStep(line1, Key::shiftHome),
          KeyStep(line1, Key::ctrlInsert, "q"),
      };
      c.expect.clipboard = "q";
      c.expect.fields = {{marks, "■□"}, {line2, "two 00"}};
      all.push_back(c);
      c.name = "the line the keys left is the line execute writes";
      c.steps.push_back(ClickStep(kExecute));
      c.expect.fields = {{marks, "済□"}};
      c.expect.memos = {{"d00.jww", "q\r\ntwo 00"}};
      all.push_back(std::move(c));
    }

    {
      Case c{"a paste takes what Shift_JIS holds, up to the first line break", Numbered(1)};
      c.steps = {ClipboardStep("a€b한c😀〜\r\nsecond line"),
                 KeyStep(line2, Key::end),
                 KeyStep(line2, Key::paste, "two 00abc～"),
                 KeyStep(line2, Key::undo, "two 00"),
                 KeyStep(line2, Key::end),
                 TypeStep(line2, "€é", "two 00"),
                 TypeStep(line2, "ｱ①髙", "two 00ｱ①髙"),
                 ClipboardStep("€"),
                 KeyStep(line2, Key::paste, "two 00ｱ①髙")};
      c.expect.fields = {{marks, "□■"}};
      all.push_back(std::move(c));
    }

    {
      const std::string full(kLineFieldMaxBytes, 'x');
      Case c{"a field takes no more than its limit, pasted or typed", Numbered(1)};
      c.steps = {ClipboardStep(full + "yz"),
                 KeyStep(line1, Key::end),
                 KeyStep(line1, Key::shiftHome),
                 KeyStep(line1, Key::paste, full),
                 TypeStep(line1, "y", full),
                 KeyStep(line1, Key::home),
                 KeyStep(line1, Key::paste, full)};
      c.expect.fields = {{marks, "■□"}};
      all.push_back(std::move(c));
    }

    {
      Case c{"the start number holds only what fits its width", Numbered(1)};
      c.steps = {KeyStep(kStartNumber, Key::end), KeyStep(kStartNumber, Key::shiftHome),
                 TypeStep(kStartNumber, "123456789")};
      c.expect.cutFields = {{kStartNumber, "123456789"}};
      all.push_back(c);
      c.name = "a paste into the start number takes what fits";
      c.steps = {ClipboardStep("987654321"), KeyStep(kStartNumber, Key::end),
                 KeyStep(kStartNumber, Key::shiftHome), KeyStep(kStartNumber, Key::paste)};
      c.expect.cutFields = {{kStartNumber, "987654321"}};
      all.push_back(std::move(c));
    }

    {
      Case c{"drawings not written are named in one message after execute", Numbered(4)};
      c.steps = {TypeStep(line1, "A"), TypeStep(line1 + 1, "B"), TypeStep(line2 + 3, "D"),
                 FileStep(Act::removeFile, "d00.jww"), FileStep(Act::makeReadOnly, "d03.jww"),
                 ClickStep(kExecute)};
      c.expect.messages = std::vector<std::string>{
          NotWritten({{"d00.jww", kMsgReasonNotReadable}, {"d03.jww", kMsgSaveOpenFailed}})};
      c.expect.fields = {{marks, "×□"}, {marks + 1, "済□"}, {marks + 3, "□■"}};
      c.expect.memos = {{"d01.jww", "Bone 01\r\ntwo 01"}, {"d03.jww", "one 03\r\ntwo 03"}};
      all.push_back(std::move(c));
    }

    {
      Case c{"the message names the first five drawings not written and counts the rest",
             Numbered(7)};
      for (int k = 0; k < 7; ++k) {
        c.steps.push_back(TypeStep(line1 + k, "!"));
        c.steps.push_back(FileStep(Act::removeFile, "d" + Number(k) + ".jww"));
      }
      c.steps.push_back(ClickStep(kExecute));
      std::vector<std::pair<std::string, std::string_view>> first;
      for (int k = 0; k < 5; ++k) first.emplace_back("d" + Number(k) + ".jww", kMsgReasonNotReadable);
      c.expect.messages = std::vector<std::string>{NotWritten(first, 2)};
      all.push_back(std::move(c));
    }

    {
      Case c{"execute on an empty table asks for files", {}};
      c.steps = {ClickStep(kExecute)};
      c.expect.messages = std::vector<std::string>{std::string(kMsgChooseFiles)};
      all.push_back(std::move(c));
    }

    {
      const std::string longLine = "2024年度 第3期 集合住宅 新築工事 1階平面図 改訂版 承認済";
      const std::string longName = "2024年度_第3期_集合住宅_新築工事_1階平面図_改訂版.jww";
      Case c{"a cut line and a cut name show themselves whole as tooltips",
             {{longName, longLine + "\r\n短い"}, {"a.jww", "short\r\nline"}}};
      c.steps = {HoverStep(line1, 0, longLine), HoverStep(line2, 0, ""),
                 HoverStep(kFileList, 0, kPathOf + longName), HoverStep(kFileList, 1, ""),
                 HoverStep(line1 + 1, 0, "")};
      all.push_back(std::move(c));
    }
    return all;
  }();
  return cases;
}

// Runs one case on a fresh window of `driver`, with its drawings in `dir`.
inline void Run(const Case& c, FormDriver& driver, const TempDir& dir) {
  std::vector<std::string> paths;
  uint64_t seed = 0;
  for (const Drawing& drawing : c.drawings) {
    DrawingRecipe recipe;
    recipe.memo = SjisOf(drawing.memo);
    recipe.entities = 8;
    recipe.seed = ++seed;
    const std::string path = dir.PathOf(drawing.name);
    WriteDrawingFile(recipe, path);
    paths.push_back(path);
  }
  driver.Start(paths);
  std::vector<std::string> madeReadOnly;

  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    switch (step.act) {
      case Act::click: driver.Click(step.target); break;
      case Act::selectRow: driver.SelectGridRow(step.target); break;
      case Act::scroll: driver.DoScroll(step.scroll, step.target); break;
      case Act::type: driver.Type(step.target, step.text); break;
      case Act::key: driver.Press(step.target, step.key); break;
      case Act::setClipboard: driver.SetClipboard(step.text); break;
      case Act::removeFile: std::filesystem::remove(FsPath(dir.PathOf(step.text))); break;
      case Act::makeReadOnly:
        madeReadOnly.push_back(dir.PathOf(step.text));
        std::filesystem::permissions(FsPath(dir.PathOf(step.text)),
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        break;
      case Act::hover: {
        std::string expected = *step.expect;
        if (expected.rfind(kPathOf, 0) == 0) {
          expected = driver.ShownPath(dir.PathOf(expected.substr(kPathOf.size())));
        }
        EXPECT_EQ(driver.Tooltip(step.target, step.row), expected);
        break;
      }
    }
    if (step.expect && step.act != Act::hover) {
      EXPECT_EQ(driver.Text(step.target), *step.expect);
    }
    if (step.rowNumberAfter != 0) {
      EXPECT_EQ(driver.Text(control_id::RowNumber(0)), std::to_string(step.rowNumberAfter));
    }
  }

  const Expect& e = c.expect;
  if (e.rowNumber != 0) {
    EXPECT_EQ(driver.Text(control_id::RowNumber(0)), std::to_string(e.rowNumber));
  }
  for (size_t row = 0; row < e.names.size(); ++row) {
    EXPECT_EQ(driver.ListText(static_cast<int>(row)), e.names[row]) << "list row " << row;
  }
  for (const auto& [id, text] : e.fields) EXPECT_EQ(driver.Text(id), text) << "field " << id;
  for (const auto& [id, typed] : e.cutFields) {
    const std::string shown = driver.Text(id);
    EXPECT_FALSE(shown.empty()) << "field " << id;
    EXPECT_LT(shown.size(), typed.size()) << "field " << id << ": " << shown;
    EXPECT_EQ(typed.substr(0, shown.size()), shown) << "field " << id;
  }
  if (e.messages) {
    EXPECT_EQ(driver.Messages(), *e.messages);
  }
  if (e.scrollPosition >= 0) {
    EXPECT_EQ(driver.ScrollPosition(), e.scrollPosition);
  }
  if (e.scrollMaximum >= 0) {
    EXPECT_EQ(driver.ScrollMaximum(), e.scrollMaximum);
  }
  if (e.clipboard) {
    EXPECT_EQ(driver.Clipboard(), *e.clipboard);
  }
  for (const auto& [name, memo] : e.memos) EXPECT_EQ(MemoOnDisk(dir.PathOf(name)), memo) << name;
  // Writable again, so that the folder can be removed (Windows removes no read-only file).
  for (const std::string& path : madeReadOnly) {
    std::filesystem::permissions(FsPath(path), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

}  // namespace tav1::test::form
