// tav1.exe's context menu as a user meets it under the real window system: the right button
// and the menu key on the file list and the grid, the system's save and open dialogs, the
// guard's question and the restore question; the table exported, changed, imported and
// executed, and a row restored, with the drawings and Bak compared byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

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

using namespace control_id;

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

std::wstring W(const char* utf8) { return Wide(CP_UTF8, utf8); }
std::string Sjis(const char* utf8) { return Narrow(932, Wide(CP_UTF8, utf8)); }
// A path as the window takes it from the command line (backslashes), in UTF-8 and UTF-16.
std::wstring WidePath(const std::string& utf8Path) {
  std::wstring path = Wide(CP_UTF8, utf8Path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}
std::string WindowsPath(const std::string& utf8Path) { return Narrow(CP_UTF8, WidePath(utf8Path)); }

struct PopupSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindPopup(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<PopupSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (processId != search->processId || !IsWindowVisible(window) ||
      std::wstring(className) != L"#32768") {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The dialog's name box: a combo box in the Explorer-style dialog, an edit field in older ones.
HWND NameBox(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, 0x047C);  // cmb13
  return combo != nullptr ? combo : GetDlgItem(dialog, 0x0480);  // edt1
}

class TableMenuWindowTest : public ::testing::Test {
 protected:
  std::string MakeDrawing(const std::string& name, const std::string& memo, uint64_t seed) {
    DrawingRecipe recipe;
    recipe.memo = memo;
    recipe.seed = seed;
    recipe.entities = 30;
    const std::string path = dir.PathOf(name);
    TempDir::WriteBytes(path, GenerateDrawingBytes(recipe));
    return path;
  }

  // Opens the context menu of `control` as the right button does at its point (x, y), or as
  // the menu key does (`keyboard`), and picks the entry `fromBottom` places above the menu's
  // end (1: its last entry) with the arrow keys and Enter. `dialog` then answers the dialog the
  // entry opens, if any; the wait ends when the command is done, its messages answered.
  template <typename Dialog>
  void ChooseFromMenu(WindowDriver& window, int id, int x, int y, bool keyboard, int fromBottom,
                      Dialog dialog) {
    const HWND control = window.Control(id);
    POINT point{x, y};
    ClientToScreen(control, &point);
    const LPARAM where = keyboard ? static_cast<LPARAM>(-1) : MAKELPARAM(point.x, point.y);
    SendNotifyMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), where);
    PopupSearch search{0, nullptr};
    GetWindowThreadProcessId(window.Frame(), &search.processId);
    ASSERT_TRUE(WaitFor([&] {
      search.found = nullptr;
      EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&search));
      return search.found != nullptr;
    }));
    Sleep(200);
    for (int step = 0; step < fromBottom; ++step) {
      PostMessageW(search.found, WM_KEYDOWN, VK_UP, 0);
      PostMessageW(search.found, WM_KEYUP, VK_UP, 0);
    }
    PostMessageW(search.found, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(search.found, WM_KEYUP, VK_RETURN, 0);
    dialog();
    window.WaitUntilIdle();
  }

  // Answers the open or save dialog titled `title` with `path`.
  static void AnswerFileDialog(WindowDriver& window, const std::wstring& title,
                               const std::wstring& path) {
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = window.FindDialog(title)) != nullptr; }));
    Sleep(300);
    SendMessageW(NameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    DWORD_PTR result = 0;
    SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, SMTO_NORMAL, 10000,
                        &result);
  }

  TempDir dir;
};

TEST_F(TableMenuWindowTest, ExportChangeImportExecuteAndRestoreThroughTheContextMenu) {
  const std::vector<std::string> memos = {Sjis("001\r\n二行目"), "A-1\r\nB1", "C\r\nB2"};
  std::vector<std::string> paths;
  std::vector<std::string> original;
  std::vector<std::wstring> arguments;
  for (size_t k = 0; k < memos.size(); ++k) {
    paths.push_back(MakeDrawing(std::string(1, static_cast<char>('a' + k)) + ".jww", memos[k], k + 1));
    original.push_back(TempDir::ReadBytes(paths.back()));
    arguments.push_back(WidePath(paths.back()));
  }
  WindowDriver window(arguments);
  ASSERT_TRUE(window.Started());
  ASSERT_EQ(window.ListText(2), L"c.jww");

  // The right button on the list's first row: "表をCSVに書き出す...", the third entry from the
  // end. The save dialog gives the name "一覧" the CSV's suffix.
  RECT list{};
  GetClientRect(window.Control(kFileList), &list);
  const int pitch = list.bottom / kGridRows;
  ChooseFromMenu(window, kFileList, 20, pitch / 2, false, 3, [&] {
    AnswerFileDialog(window, W("表をCSVに書き出す..."), WidePath(dir.PathOf("一覧")));
  });
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.SelectedGridRow(), 0);
  const std::string exported = TempDir::ReadBytes(dir.PathOf("一覧.csv"));
  EXPECT_EQ(exported, "\xEF\xBB\xBFpath,line1,line2\r\n" + WindowsPath(paths[0]) + ",001,二行目\r\n" +
                          WindowsPath(paths[1]) + ",A-1,B1\r\n" + WindowsPath(paths[2]) +
                          ",C,B2\r\n");

  // The table changed as a spreadsheet would leave it, in a folder of its own with relative
  // paths: a's 001 came back as 1, b and c were edited.
  std::filesystem::create_directories(std::filesystem::path(WidePath(dir.PathOf("tables"))));
  TempDir::WriteBytes(dir.PathOf("tables/edited.csv"),
                      "path,line1,line2\r\n..\\a.jww,1,二行目\r\n..\\b.jww,A-2,B1\r\n"
                      "..\\c.jww,C,新しい二行目\r\n");

  // The menu key on a line field: its editing entries, then the three; "表を読み込む(CSV/JSON)..."
  // is the second from the end. The guard asks about a's line once; answered no.
  window.answers = {IDNO};
  ChooseFromMenu(window, kLine2First + 1, 0, 0, true, 2, [&] {
    AnswerFileDialog(window, W("表を読み込む(CSV/JSON)..."), WidePath(dir.PathOf("tables/edited.csv")));
  });
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_NE(window.messages[0].find(W("2 行目 a.jww: 1行目「001」→「1」(先頭の0が消えています)")),
            std::wstring::npos)
      << Narrow(CP_UTF8, window.messages[0]);
  EXPECT_EQ(window.Text(kLine1First), L"001");
  EXPECT_EQ(window.Text(kMarksFirst), W("□□"));
  EXPECT_EQ(window.Text(kLine1First + 1), L"A-2");
  EXPECT_EQ(window.Text(kMarksFirst + 1), W("■□"));
  EXPECT_EQ(window.Text(kLine2First + 2), W("新しい二行目"));
  EXPECT_EQ(window.Text(kMarksFirst + 2), W("□■"));
  window.messages.clear();

  window.Click(kExecute);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(TempDir::ReadBytes(paths[0]), original[0]);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(WidePath(dir.PathOf("Bak/a.jww")))));
  const std::string writtenB = WithMemo(original[1], memos[1], "A-2\r\nB1");
  const std::string writtenC = WithMemo(original[2], memos[2], "C\r\n" + Sjis("新しい二行目"));
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), writtenB);
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), writtenC);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), original[1]);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/c.jww")), original[2]);

  // The right button on c's line 1: "Bakから元に戻す...", the last entry, after the question.
  window.answers = {IDYES};
  ChooseFromMenu(window, kLine1First + 2, 4, 4, false, 1, [] {});
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].rfind(W("c.jww を Bak のファイルと入れ替えて元に戻しますか?"), 0), 0u);
  EXPECT_EQ(TempDir::ReadBytes(paths[2]), original[2]);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/c.jww")), writtenC);
  EXPECT_EQ(TempDir::ReadBytes(paths[1]), writtenB);
  EXPECT_EQ(TempDir::ReadBytes(dir.PathOf("Bak/b.jww")), original[1]);
  EXPECT_EQ(window.Text(kLine2First + 2), L"B2");
  EXPECT_EQ(window.Text(kMarksFirst + 2), W("□□"));
  EXPECT_EQ(window.Close(), 0u);
}

}  // namespace
}  // namespace tav1::test
