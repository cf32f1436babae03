// tav1.exe as a user meets it, under the real window system: started as a program, steered
// through its controls (window messages, the real file dialog, its message boxes) and checked
// on the screen and on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <utility>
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

  // Five labels start a control group; the column headings do not.
  std::vector<std::wstring> groupLabels;
  int labels = 0;
  for (HWND child = GetWindow(window.Form(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, L"Static") != 0) continue;
    ++labels;
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_GROUP) != 0) groupLabels.emplace_back(text);
  }
  EXPECT_EQ(labels, 8);
  EXPECT_EQ(groupLabels, (std::vector<std::wstring>{W("選択フォルダ"), W("変更"), W("□：変更無し"),
                                                    W("■：変更有り"), W("初期番号指定")}));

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

// Keys from the keyboard reach a line field: typing, and the editing keys (the shared table of
// form behaviours has the rest of them).
TEST_F(WindowTest, KeysFromTheKeyboardEditALine) {
  WindowDriver window({WidePath(MakeDrawing("a.jww", "ab\r\ncd"))});
  ASSERT_TRUE(window.Started());
  ASSERT_EQ(window.ListText(0), L"a.jww");
  window.Focus(kLine1First);
  window.PressKeys({}, VK_END);
  window.PressKeys({}, 'X');
  EXPECT_EQ(window.Text(kLine1First), L"abx");
  EXPECT_EQ(window.Text(kMarksFirst), W("■□"));

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::wstring clip = L"clip";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), clip.c_str(), (clip.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  window.PressKeys({VK_CONTROL}, 'V');
  EXPECT_EQ(window.Text(kLine1First), L"abxclip");
  window.PressKeys({VK_CONTROL}, 'Z');
  EXPECT_EQ(window.Text(kLine1First), L"abx");
  EXPECT_EQ(window.Close(), 0u);
}

// The screen's resolution for the programs started while it lives (the wine prefix's LogPixels,
// where the user's and the machine's settings keep it), and the old one back afterwards.
class ScreenDpi {
 public:
  explicit ScreenDpi(DWORD dpi) {
    for (Setting& setting : m_settings) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(setting.root, setting.path, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        continue;
      }
      DWORD size = sizeof setting.old;
      setting.had = RegQueryValueExW(key, L"LogPixels", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&setting.old), &size) == ERROR_SUCCESS;
      RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                     sizeof dpi);
      RegCloseKey(key);
    }
  }
  ~ScreenDpi() {
    for (const Setting& setting : m_settings) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(setting.root, setting.path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) continue;
      if (setting.had) {
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&setting.old),
                       sizeof setting.old);
      } else {
        RegDeleteValueW(key, L"LogPixels");
      }
      RegCloseKey(key);
    }
  }
  ScreenDpi(const ScreenDpi&) = delete;
  ScreenDpi& operator=(const ScreenDpi&) = delete;

 private:
  struct Setting {
    HKEY root;
    const wchar_t* path;
    bool had = false;
    DWORD old = 0;
  };
  Setting m_settings[2] = {
      {HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"},
  };
};

// Rows of a control, read from the screen: which pixel rows hold ink (dark text) and which the
// shading colour, in a column range of the control's window.
struct ScreenRows {
  ScreenRows(HWND control, int fromX, int toX) {
    GetWindowRect(control, &place);
    RECT area{place.left + fromX, place.top, place.left + toX, place.bottom};
    width = area.right - area.left;
    pixels = WindowDriver::Pixels(area);
  }
  bool Ink(int y) const {  // y in screen coordinates
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixels[static_cast<size_t>((y - place.top) * width + x)];
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) return true;
    }
    return false;
  }
  // The first and the last pixel row with ink in [top, bottom), or {-1, -1}.
  std::pair<int, int> InkBetween(int top, int bottom) const {
    std::pair<int, int> ink{-1, -1};
    for (int y = std::max(top, static_cast<int>(place.top)); y < std::min(bottom, static_cast<int>(place.bottom)); ++y) {
      if (!Ink(y)) continue;
      if (ink.first < 0) ink.first = y;
      ink.second = y;
    }
    return ink;
  }
  COLORREF At(int x, int y) const {
    return pixels[static_cast<size_t>((y - place.top) * width + x)];
  }

  RECT place{};
  int width = 0;
  std::vector<COLORREF> pixels;
};

// Each file name stands on the line of its row's memo lines, and all ten rows are whole, at
// 96 and at 144 dpi (the program is per-monitor DPI aware): read back from the screen, the
// name's ink rows are those of the same text in its line-1 field, and the shading of each odd
// row spans the list's row as it spans the row's fields.
TEST_F(WindowTest, FileListRowsStandLevelWithTheLineFieldsAt96And144Dpi) {
  std::vector<std::wstring> arguments;
  for (int i = 10; i < 22; ++i) {
    // The name and line 1 read alike, so that their ink matches row for row.
    const std::string name = "図" + std::to_string(i) + ".jww";
    arguments.push_back(WidePath(MakeDrawing(name, Sjis(name.c_str()) + "\r\nx", static_cast<uint64_t>(i))));
  }
  for (const DWORD dpi : {96u, 144u}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const ScreenDpi screen(dpi);
    WindowDriver window(arguments);
    ASSERT_TRUE(window.Started());
    RECT form{};
    GetClientRect(window.Form(), &form);
    // The form follows the dpi (its font's size is whole pixels: 20 at 144 dpi, 13 at 96).
    EXPECT_GT(form.bottom, 382 * static_cast<int>(dpi) / 96 * 97 / 100);
    EXPECT_LT(form.bottom, 382 * static_cast<int>(dpi) / 96 * 104 / 100);
    // The focus on a button, so that no caret stands in a line field; "▲" with no row selected
    // does nothing.
    window.Focus(kMoveUp);
    Sleep(300);  // painted

    const HWND list = window.Control(kFileList);
    RECT listClient{};
    GetClientRect(list, &listClient);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&listClient), 2);
    RECT listPlace{};
    GetWindowRect(list, &listPlace);
    const ScreenRows names(list, 1, listPlace.right - listPlace.left - 1);
    // The shading, away from the text: the list's right end.
    const int shadeX = static_cast<int>(listClient.right - listPlace.left) - 3;
    for (int row = 0; row < kGridRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      const HWND field = window.Control(kLine1First + row);
      RECT fieldPlace{};
      GetWindowRect(field, &fieldPlace);
      const ScreenRows line(field, 0, fieldPlace.right - fieldPlace.left);
      const std::pair<int, int> fieldInk = line.InkBetween(fieldPlace.top, fieldPlace.bottom);
      const std::pair<int, int> nameInk = names.InkBetween(fieldPlace.top, fieldPlace.bottom);
      ASSERT_GE(fieldInk.first, 0);
      EXPECT_EQ(nameInk, fieldInk) << "the name's ink rows";
      EXPECT_LT(nameInk.second, listClient.bottom) << "inside the list";

      // Odd rows: the band of shading of the list's row against the field's.
      if (row % 2 == 0) continue;
      int bandTop = -1;
      int bandBottom = -1;
      for (int y = listClient.top; y < listClient.bottom; ++y) {
        if (names.At(shadeX, y) != RGB(0xF0, 0xF0, 0xF0)) continue;
        if (y < fieldPlace.top - 6 || y > fieldPlace.bottom + 6) continue;
        if (bandTop < 0) bandTop = y;
        bandBottom = y;
      }
      ASSERT_GE(bandTop, 0);
      // Rows of one height against fields placed in dialog units: 30 pixels apart at 144 dpi,
      // 19.5 at 96, where the bands drift by half a pixel a row. The list's frame leaves 2
      // pixels too few for ten rows of 30 from the first field's top.
      const int tolerance = dpi == 144 ? 2 : 4;
      EXPECT_NEAR(bandTop, fieldPlace.top, tolerance);
      EXPECT_NEAR(bandBottom + 1, fieldPlace.bottom, tolerance + 1);
      EXPECT_LT(bandBottom, listClient.bottom) << "the row is whole";
    }
    EXPECT_EQ(window.Close(), 0u);
  }
}

}  // namespace
}  // namespace tav1::test
