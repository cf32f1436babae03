// tav1.exe as a user meets it, under the real window system: started as a program, steered
// through its controls (window messages, the real file dialog, its message boxes) and checked
// on the screen and on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "app-win32/window_messages.h"
#include "form/form_template.h"
#include "tests/app-win32/window_driver.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/hand_bytes.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

std::wstring Wide(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  const int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

std::string Narrow(UINT codePage, const std::wstring& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                      bytes, nullptr, nullptr);
  return narrow;
}

// Test texts are written in UTF-8; drawings hold Shift_JIS, the window shows UTF-16.
std::wstring W(const char* utf8) { return Wide(CP_UTF8, utf8); }
std::string Sjis(const char* utf8) { return Narrow(932, Wide(CP_UTF8, utf8)); }
std::wstring WidePath(const std::string& utf8Path) {
  std::wstring path = Wide(CP_UTF8, utf8Path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

using namespace control_id;

class WindowTest : public ::testing::Test {
 protected:
  std::string MakeDrawing(const std::string& name, const std::string& memo, uint64_t seed = 1) {
    DrawingRecipe recipe;
    recipe.memo = memo;
    recipe.seed = seed;
    recipe.entities = 30;
    const std::string path = dir.PathOf(name);
    TempDir::WriteBytes(path, GenerateDrawingBytes(recipe));
    return path;
  }
  std::string MakeDamaged(const std::string& name) {
    const std::string path = dir.PathOf(name);
    TempDir::WriteBytes(path, "JwwData.\x58\x02\x00\x00 not a drawing");
    return path;
  }

  TempDir dir;
};

TEST_F(WindowTest, OpensAsTheBareFormAtItsSizeWithEveryControlInPlace) {
  WindowDriver window;
  ASSERT_TRUE(window.Started());
  wchar_t title[64] = {};
  GetWindowTextW(window.Frame(), title, 64);
  EXPECT_EQ(std::wstring(title), W("Tav-Ｆメモ編集"));
  const LONG_PTR style = GetWindowLongPtrW(window.Frame(), GWL_STYLE);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  EXPECT_EQ(GetMenu(window.Frame()), nullptr);

  // The client area is the form: 670 x 382 pixels in the form's font at 96 dpi, and also with
  // IPA Gothic standing in for it under wine (its character cell is a pixel taller, but the
  // form's units come from the em size).
  RECT client{};
  GetClientRect(window.Frame(), &client);
  RECT form{};
  GetClientRect(window.Form(), &form);
  std::printf("form: %ld x %ld pixels\n", form.right, form.bottom);
  EXPECT_EQ(client.right, form.right);
  EXPECT_EQ(client.bottom, form.bottom);
  EXPECT_NEAR(form.right, 670, 14);
  EXPECT_NEAR(form.bottom, 382, 4);

  // Every control of the template at its dialog-unit place, with its text.
  const double unitX = form.right / static_cast<double>(kFormWidth);
  const double unitY = form.bottom / static_cast<double>(kFormHeight);
  for (const ControlTemplate& control : FormTemplate()) {
    if (control.id == kNone) continue;
    SCOPED_TRACE(control.id);
    const HWND child = window.Control(control.id);
    ASSERT_NE(child, nullptr);
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, window.Form(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_NEAR(place.left, control.x * unitX, 2.0);
    EXPECT_NEAR(place.top, control.y * unitY, 2.0);
    EXPECT_NEAR(place.right - place.left, control.width * unitX, 2.0);
    EXPECT_NEAR(place.bottom - place.top, control.height * unitY, 2.0);
    if (control.kind == ControlKind::pushButton) {
      EXPECT_EQ(window.Text(control.id), W(control.text.c_str()));
    }
  }
  EXPECT_EQ(window.Text(kAddFiles), W("ﾌｧｲﾙ選択(追加)"));
  EXPECT_EQ(window.Text(kExecute), W("実　行"));

  // The empty table.
  for (int row = 0; row < kGridRows; ++row) {
    EXPECT_EQ(window.Text(RowNumber(row)), std::to_wstring(row + 1));
    EXPECT_EQ(window.ListText(row), L"");
  }
  EXPECT_EQ(window.Text(kStartNumber), L"1");
  EXPECT_EQ(window.Text(kFolder), L"");
  int minimum = -1;
  int maximum = -1;
  window.ScrollRange(minimum, maximum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 0);

  // Made smaller than the form, the frame scrolls the form inside it.
  RECT frame{};
  GetWindowRect(window.Frame(), &frame);
  SetWindowPos(window.Frame(), nullptr, 0, 0, (frame.right - frame.left) / 2,
               (frame.bottom - frame.top) / 2, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(window.Frame(), WM_VSCROLL, SB_PAGEDOWN, 0);
  RECT moved{};
  GetWindowRect(window.Form(), &moved);
  MapWindowPoints(nullptr, window.Frame(), reinterpret_cast<POINT*>(&moved), 2);
  RECT half{};
  GetClientRect(window.Frame(), &half);
  EXPECT_EQ(moved.top, -half.bottom);
  EXPECT_EQ(moved.left, 0);
  SetWindowPos(window.Frame(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(window.Form(), &moved);
  MapWindowPoints(nullptr, window.Frame(), reinterpret_cast<POINT*>(&moved), 2);
  EXPECT_EQ(moved.top, 0);

  // "実　行" with an empty table asks for files.
  window.Click(kExecute);
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("ファイルを選択してください")});
  EXPECT_EQ(window.Close(), 0u);
}

TEST_F(WindowTest, AddsTheCommandLineFilesScrollsAndShadesTheRows) {
  std::vector<std::wstring> arguments;
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    const std::string name = "図" + std::to_string(i) + ".jww";
    names.push_back(name);
    arguments.push_back(WidePath(MakeDrawing(name, Sjis("一行目") + std::to_string(i) + "\r\n" +
                                                       Sjis("二行目"), i)));
  }
  arguments.push_back(WidePath(MakeDamaged("図5a.jww")));
  WindowDriver window(arguments);
  ASSERT_TRUE(window.Started());

  // The damaged drawing is reported by name and left out; the others come in natural order.
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("図5a.jwwは対象外です")});
  for (int row = 0; row < kGridRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(window.ListText(row), Wide(CP_UTF8, names[row]));
    EXPECT_EQ(window.Text(kLine1First + row), W("一行目") + std::to_wstring(row + 1));
    EXPECT_EQ(window.Text(kLine2First + row), W("二行目"));
    EXPECT_EQ(window.Text(kMarksFirst + row), W("□□"));
  }
  EXPECT_EQ(window.Text(kFolder), WidePath(dir.Folder()));
  int minimum = -1;
  int maximum = -1;
  window.ScrollRange(minimum, maximum);
  EXPECT_EQ(maximum, 11 - 8);

  // Odd table rows are shaded 0xF0F0F0 in the list and in the fields; one row down, the
  // shading moves with the table rows.
  RECT list{};
  GetClientRect(window.Control(kFileList), &list);
  RECT field{};
  GetClientRect(window.Control(kLine1First), &field);
  const auto listRowColour = [&](int row) {
    const int pitch = list.bottom / kGridRows;
    return window.Pixel(kFileList, list.right - 4, row * pitch + pitch / 2);
  };
  const auto fieldColour = [&](int row) {
    return window.Pixel(kLine2First + row, field.right - 2, field.bottom / 2);
  };
  const COLORREF shaded = RGB(0xF0, 0xF0, 0xF0);
  const COLORREF plain = GetSysColor(COLOR_WINDOW);
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(listRowColour(row), row % 2 == 1 ? shaded : plain);
    EXPECT_EQ(fieldColour(row), row % 2 == 1 ? shaded : plain);
  }
  window.Scroll(SB_LINEDOWN);
  window.WaitUntilIdle();
  Sleep(300);  // the repaint
  EXPECT_EQ(window.ScrollPosition(), 1);
  EXPECT_EQ(window.Text(RowNumber(0)), L"2");
  EXPECT_EQ(window.ListText(0), Wide(CP_UTF8, names[1]));
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(listRowColour(row), row % 2 == 0 ? shaded : plain);
    EXPECT_EQ(fieldColour(row), row % 2 == 0 ? shaded : plain);
  }

  // A page moves one row; the end shows the last eight rows and two empty ones.
  window.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(window.ScrollPosition(), 2);
  window.Scroll(SB_LINEDOWN);
  window.Scroll(SB_LINEDOWN);
  EXPECT_EQ(window.ScrollPosition(), 3);
  EXPECT_EQ(window.ListText(7), Wide(CP_UTF8, names[10]));
  EXPECT_EQ(window.ListText(8), L"");
  EXPECT_EQ(window.Text(RowNumber(9)), L"13");

  // Dropped drawings of the same folder join the table; other files are not taken.
  const std::string dropped = MakeDrawing("図12.jww", Sjis("落とした"), 12);
  TempDir::WriteBytes(dir.PathOf("memo.txt"), "not a drawing");
  window.DropFiles({WidePath(dropped), WidePath(dir.PathOf("memo.txt"))});
  EXPECT_EQ(window.messages.size(), 1u);
  window.ScrollRange(minimum, maximum);
  EXPECT_EQ(maximum, 12 - 8);
  EXPECT_EQ(window.ListText(8), W("図12.jww"));
  EXPECT_EQ(window.Text(kLine1First + 8), W("落とした"));

  // Typing in an empty grid row changes nothing; the selected row moves down with "▼".
  window.Type(kLine1First + 9, L"x");
  EXPECT_EQ(window.Text(kMarksFirst + 9), L"");
  window.SelectGridRow(0);
  window.Click(kMoveDown);
  EXPECT_EQ(window.ListText(1), Wide(CP_UTF8, names[3]));
  EXPECT_EQ(window.SelectedGridRow(), 1);
  EXPECT_EQ(window.Close(), 0u);
}

TEST_F(WindowTest, EditsNumbersAndExecutesFilesChosenInTheFileDialog) {
  const std::string memoA = Sjis("No.%%\r\n旧二行目\r\n三行目");
  const std::vector<std::string> paths = {MakeDrawing("a.jww", memoA, 1),
                                          MakeDrawing("b.jww", "b1\r\nb2", 2),
                                          MakeDrawing("c.jww", Sjis("第%%号"), 3)};
  MakeDamaged("bad.jww");
  std::vector<std::string> original;
  for (const std::string& path : paths) original.push_back(TempDir::ReadBytes(path));

  WindowDriver window;
  ASSERT_TRUE(window.Started());
  const std::wstring dialogTitle = W("ﾌｧｲﾙを選択してください");
  window.ClickWithDialog(kAddFiles, [&] {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = window.FindDialog(dialogTitle)) != nullptr; }));
    // The filter of the drawings, as the only choice.
    const HWND filter = GetDlgItem(dialog, 0x0470);  // cmb1
    ASSERT_NE(filter, nullptr);
    wchar_t filterText[64] = {};
    ASSERT_LT(SendMessageW(filter, CB_GETLBTEXTLEN, 0, 0), 64);
    SendMessageW(filter, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filterText));
    EXPECT_EQ(std::wstring(filterText), W("JWW ﾌｧｲﾙ(*.jww)"));
    EXPECT_EQ(SendMessageW(filter, CB_GETCOUNT, 0, 0), 1);
    // The name box: a combo box in the Explorer-style dialog, an edit field in older ones.
    HWND name = GetDlgItem(dialog, 0x047C);  // cmb13
    if (name == nullptr) name = GetDlgItem(dialog, 0x0480);  // edt1
    ASSERT_NE(name, nullptr);
    const auto enter = [&](const std::wstring& text) {
      SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      DWORD_PTR result = 0;
      SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, SMTO_NORMAL, 10000,
                          &result);
    };
    std::wstring folder = WidePath(dir.Folder());
    enter(folder);  // into the drawings' folder
    Sleep(500);
    enter(L"\"a.jww\" \"bad.jww\" \"b.jww\" \"c.jww\"");
  });
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("bad.jwwは対象外です")});
  ASSERT_EQ(window.ListText(0), L"a.jww");
  ASSERT_EQ(window.ListText(1), L"b.jww");
  ASSERT_EQ(window.ListText(2), L"c.jww");
  EXPECT_EQ(window.Text(kLine1First), L"No.%%");
  EXPECT_EQ(window.Text(kLine2First), W("旧二行目"));
  window.messages.clear();

  // Typing marks the line; the running numbers start at the typed number.
  window.Type(kLine2First, W("新しい二行目"));
  EXPECT_EQ(window.Text(kMarksFirst), W("□■"));
  EXPECT_EQ(window.Text(kMarksFirst + 1), W("□□"));
  window.Type(kStartNumber, L"7");
  window.Click(kNumbering);
  EXPECT_EQ(window.Text(kLine1First), L"No.7");
  EXPECT_EQ(window.Text(kLine1First + 2), W("第9号"));
  EXPECT_EQ(window.Text(kMarksFirst), W("■■"));
  EXPECT_EQ(window.Text(kMarksFirst + 1), W("□□"));
  EXPECT_EQ(window.Text(kMarksFirst + 2), W("■□"));

  window.Click(kExecute);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.Text(kMarksFirst), W("済済"));
  EXPECT_EQ(window.Text(kMarksFirst + 2), W("済□"));

  // The old drawings in Bak, the new memos in place, every other byte as it was.
  const std::string bak = dir.PathOf("Bak/");
  EXPECT_EQ(TempDir::ReadBytes(bak + "a.jww"), original[0]);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(WidePath(bak + "b.jww"))));
  EXPECT_EQ(TempDir::ReadBytes(bak + "c.jww"), original[2]);
  EXPECT_EQ(TempDir::ReadBytes(paths[0]),
            WithMemo(original[0], memoA, Sjis("No.7\r\n新しい二行目\r\n三行目")));
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), original[1]);
  // Line 1, CR LF and line 2 (empty) make the new memo.
  EXPECT_EQ(TempDir::ReadBytes(paths[2]),
            WithMemo(original[2], Sjis("第%%号"), Sjis("第9号") + "\r\n"));

  // The dialog opens in the table's folder the next time.
  window.ClickWithDialog(kAddFiles, [&] {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = window.FindDialog(dialogTitle)) != nullptr; }));
    Sleep(300);
    std::wstring folder = WidePath(dir.Folder());
    folder.pop_back();  // the dialog names a folder without its last separator
    EXPECT_EQ(window.FileDialogFolder(dialog), folder);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.Close(), 0u);
}

TEST_F(WindowTest, ProgressWindowGivesWayToMessagesAndCancelsAdding) {
  // The progress window shows from the first file on (instead of after half a second); a
  // damaged drawing among the first brings a message while it shows.
  constexpr int kCount = 240;
  std::vector<std::wstring> arguments;
  for (int i = 1; i <= kCount; ++i) {
    std::string name = "d";
    name += std::to_string(i);
    DrawingRecipe recipe;
    recipe.memo = name;
    recipe.seed = static_cast<uint64_t>(i);
    recipe.entities = 400;
    const std::string path = dir.PathOf(name + ".jww");
    TempDir::WriteBytes(path, GenerateDrawingBytes(recipe));
    arguments.push_back(WidePath(path));
  }
  arguments.push_back(WidePath(MakeDamaged("d2a.jww")));
  SetEnvironmentVariableW(L"TAV1_PROGRESS_SHOW_AFTER_MS", L"0");
  WindowDriver window(arguments, false);
  SetEnvironmentVariableW(L"TAV1_PROGRESS_SHOW_AFTER_MS", nullptr);
  ASSERT_TRUE(window.Started());

  // The message comes first: while it is open no progress window covers it.
  bool progressOverMessage = false;
  ASSERT_TRUE(WaitFor([&] {
    if (window.FindDialog(win::kMessageCaption) == nullptr) return false;
    progressOverMessage = window.ProgressWindow() != nullptr;
    return window.AnswerMessage();
  }));
  EXPECT_FALSE(progressOverMessage);
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("d2a.jwwは対象外です")});

  // Back after the message; its cancel button stops the adding after the file at hand.
  HWND progress = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (progress = window.ProgressWindow()) != nullptr; }));
  PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
  window.WaitUntilIdle();
  EXPECT_EQ(window.ProgressWindow(), nullptr);
  ASSERT_EQ(window.messages.size(), 2u);
  const std::wstring& cancelled = window.messages[1];
  const std::wstring prefix = W("中止しました。");
  const std::wstring suffix = W(" 件は追加されていません");
  ASSERT_GT(cancelled.size(), prefix.size() + suffix.size());
  ASSERT_EQ(cancelled.substr(0, prefix.size()), prefix);
  EXPECT_EQ(cancelled.substr(cancelled.size() - suffix.size()), suffix);
  const int notAdded =
      std::stoi(cancelled.substr(prefix.size(), cancelled.size() - prefix.size() - suffix.size()));
  // The table holds the files added before the cancel: scroll range 0..(rows - 8).
  int minimum = 0;
  int maximum = 0;
  window.ScrollRange(minimum, maximum);
  EXPECT_GT(notAdded, 0);
  if (maximum > 0) {
    EXPECT_EQ(maximum + 8 + 1 + notAdded, kCount + 1);
  }
  EXPECT_EQ(window.ListText(0), L"d1.jww");
  EXPECT_EQ(window.Close(), 0u);
}

// Keys as the keyboard sends them, to the window that has the focus.
void PressKeys(std::initializer_list<WORD> held, WORD key) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD virtualKey, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (WORD modifier : held) add(modifier, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  for (WORD modifier : held) add(modifier, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Sleep(200);
}

TEST_F(WindowTest, TypedKeysEditALineButCutCopyPasteAndUndoKeysDoNothing) {
  WindowDriver window({WidePath(MakeDrawing("a.jww", "ab\r\ncd"))});
  ASSERT_TRUE(window.Started());
  ASSERT_EQ(window.ListText(0), L"a.jww");
  // A click into line 1 of the first row puts the caret there.
  SetForegroundWindow(window.Frame());
  RECT field{};
  GetWindowRect(window.Control(kLine1First), &field);
  SetCursorPos(field.right - 4, (field.top + field.bottom) / 2);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  Sleep(300);

  PressKeys({}, VK_END);
  PressKeys({}, 'X');
  EXPECT_EQ(window.Text(kLine1First), L"abx");
  EXPECT_EQ(window.Text(kMarksFirst), W("■□"));

  // The clipboard holds text; none of these keys reaches the field.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::wstring clip = L"clip";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), clip.c_str(), (clip.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  PressKeys({VK_CONTROL}, 'V');
  PressKeys({VK_SHIFT}, VK_INSERT);
  PressKeys({VK_CONTROL}, 'Z');
  PressKeys({VK_MENU}, VK_BACK);
  PressKeys({VK_CONTROL}, 'X');
  PressKeys({VK_SHIFT}, VK_DELETE);
  EXPECT_EQ(window.Text(kLine1First), L"abx");
  EXPECT_EQ(window.Close(), 0u);
}

}  // namespace
}  // namespace tav1::test
