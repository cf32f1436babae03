// One tav1.exe window per user and session: a later start hands its drawings to the running
// window and ends, as Explorer's "Open with" or Enter on several drawings starts the program
// once per drawing. Checked with real processes under the window system, and the pieces (the
// command line, the request's data) on their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app-win32/command_line.h"
#include "app-win32/drop_target.h"
#include "app-win32/open_request.h"
#include "app-win32/window_messages.h"
#include "form/form_template.h"
#include "tests/app-win32/window_driver.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

// The length -1 makes MultiByteToWideChar count the ending zero too, so "a.jww" gives 6 units and
// the last one is cut off again. The second call needs the buffer sized by the first.
std::wstring W(const char* utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), units);
  wide.resize(wide.size() - 1);  // without its zero
  return wide;
}

// Takes a UTF-8 path and gives it backslashes, because the tests compare paths as exact text with
// what the window and the parser return.
std::wstring WidePath(const std::string& utf8Path) {
  std::wstring path = W(utf8Path.c_str());
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Looks in the folder of the running test program, so tav1.exe must lie beside it. The + 1 keeps
// the last separator, and the name can be appended directly.
std::wstring Tav1Program() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"tav1.exe";
}

// The ids of the tav1.exe processes that run.
std::vector<DWORD> Tav1Processes() {
  // The snapshot covers the whole machine, not just what a test started. A tav1.exe open for
  // another reason is counted as well and upsets the checks for exactly one process.
  std::vector<DWORD> ids;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"tav1.exe") == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

// Files as Explorer's data object offers a selection: CF_HDROP in global memory.
class FileSelection final : public IDataObject {
 public:
  // Two paths C:\a and C:\b become C:\a, zero, C:\b, zero, zero. The string holds these zeros as
  // ordinary characters, so its size() covers the whole list and GetData needs no terminator of
  // its own.
  explicit FileSelection(const std::vector<std::wstring>& paths) {
    // Each path ended by a zero, then one more: an empty list is two zeros.
    for (const std::wstring& path : paths) m_names += path + L'\0';
    if (paths.empty()) m_names += L'\0';
    m_names += L'\0';
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      // The pointer handed out carries a reference of its own, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counted with interlocked operations, as COM may deliver tav1.exe's calls on other threads of
  // the multithreaded apartment.
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, because the member is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // Builds a fresh memory block for each call: a DROPFILES header with the names right behind it.
  // With pUnkForRelease null, the block belongs to the receiver, who frees it with the medium.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    const size_t bytes = sizeof(DROPFILES) + m_names.size() * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset in bytes from the header's start to the names. It must agree with the copy to
    // header + 1 below; fWide marks the names as UTF-16.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(header + 1, m_names.data(), m_names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // tymed is a set of bits, so a caller that accepts several media, global memory among them, is
    // served too.
    return format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // COM's contract wants ptd cleared even when the method is not implemented.
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  // Private, so that a FileSelection can't live on the stack: it is made with new and ends through
  // Release.
  ~FileSelection() = default;
  std::wstring m_names;
  // The first reference is the creator's. Each new FileSelection in these tests is therefore
  // paired with one Release.
  LONG m_references = 1;
};

// The drop target's class as the installer registers it, for one test. The installer writes
// it for the user (HKEY_CURRENT_USER\Software\Classes, which Windows reads first); wine finds
// COM classes only in the machine's part, so the test writes it there.
class DropTargetRegistration {
 public:
  // The null value name writes the key's default value, where COM looks for the server's command
  // line, and missing keys are created on the way. The path is quoted because it may hold spaces,
  // and the size counts bytes with the ending zero. Writing to the machine's part needs the rights
  // for it.
  DropTargetRegistration() {
    const std::wstring server = L"\"" + Tav1Program() + L"\"";
    EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, Key().c_str(), nullptr, REG_SZ, server.c_str(),
                              static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  ~DropTargetRegistration() {
    // Removes the class's key with everything below it, LocalServer32 included, so that later
    // tests find no registered server.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\CLSID\\" + ClsidText()).c_str());
  }
  DropTargetRegistration(const DropTargetRegistration&) = delete;
  DropTargetRegistration& operator=(const DropTargetRegistration&) = delete;

 private:
  // The text has the braces that the registry's key names carry: 38 characters and a zero, well
  // within the 64.
  static std::wstring ClsidText() {
    wchar_t text[64] = {};
    StringFromGUID2(win::kOpenDropTargetClsid, text, 64);
    return text;
  }
  static std::wstring Key() {
    return L"Software\\Classes\\CLSID\\" + ClsidText() + L"\\LocalServer32";
  }
};

// Does what Explorer does for the "open" verb's drop target: makes it through COM (which
// starts tav1.exe -Embedding) and drops `paths` on it. The drop's effect.
DWORD DropOnTheOpenVerb(const std::vector<std::wstring>& paths) {
  // Stays DROPEFFECT_NONE if COM can't make the target, so a caller that expects a copy fails as
  // well.
  DWORD effect = DROPEFFECT_NONE;
  // A multithreaded apartment serves tav1.exe's calls back for the data without a message loop.
  EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  IDropTarget* target = nullptr;
  // COM finds the program through the LocalServer32 key, so a DropTargetRegistration must be alive
  // during this call. CLSCTX_LOCAL_SERVER demands a separate process.
  const HRESULT made = CoCreateInstance(win::kOpenDropTargetClsid, nullptr, CLSCTX_LOCAL_SERVER,
                                        IID_IDropTarget, reinterpret_cast<void**>(&target));
  EXPECT_EQ(made, S_OK);
  if (SUCCEEDED(made)) {
    auto* selection = new FileSelection(paths);
    // The effect goes both ways: in, what the source allows; out, what the target chose. Offering
    // all three shows that the target itself narrows them to a copy.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(selection, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // DragEnter has overwritten the offer with its choice, so the full set is offered again for
    // the drop.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->Drop(selection, 0, POINTL{0, 0}, &effect), S_OK);
    // Both references are given up before CoUninitialize closes the apartment in which the
    // target's proxy lives.
    target->Release();
    selection->Release();
  }
  CoUninitialize();
  return effect;
}

using namespace control_id;

// Gives each test a folder of drawings and the means to start tav1.exe in it. StartAgain records
// its processes for TearDown; Start does not, so whoever calls it directly must close the handles
// or pass them to a WindowDriver, which then owns them.
class InstanceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (PROCESS_INFORMATION& process : m_started) {
      // A wait of 0 ms only asks whether the process still runs. One left over would act as the
      // running window for the next test, so it is ended; the second wait is needed because
      // TerminateProcess returns before the process is gone.
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }

  std::string MakeDrawing(const std::string& name, const std::string& memo) {
    DrawingRecipe recipe;
    recipe.memo = memo;
    // Counted up before use, so the first drawing of a test has seed 1 and no two drawings of the
    // test share a seed.
    recipe.seed = ++m_seed;
    recipe.entities = 20;
    const std::string path = dir.PathOf(name);
    TempDir::WriteBytes(path, GenerateDrawingBytes(recipe));
    return path;
  }

  // Starts tav1.exe in the drawings' folder with `arguments`, as Explorer or a user would.
  PROCESS_INFORMATION Start(const std::vector<std::wstring>& arguments) {
    // Kept in a string of its own, as CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + Tav1Program() + L"\"";
    // Plain quotes without escaping are enough for the names used here: none contains a quote or
    // ends in a backslash.
    for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
    const std::wstring folder = WidePath(dir.Folder());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The drawings' folder becomes the new process's current folder, against which it must resolve
    // relative names.
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    return process;
  }

  // Starts tav1.exe again and waits for it to end; its exit code.
  DWORD StartAgain(const std::vector<std::wstring>& arguments) {
    PROCESS_INFORMATION process = Start(arguments);
    // Recorded before the wait, so that a start that hangs is still ended by TearDown.
    m_started.push_back(process);
    // After 30 seconds the answer is STILL_ACTIVE, which is 259 and so fails the callers'
    // comparison with 0.
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  // The file names in the window's list, from grid row 0 on, up to the first empty row.
  static std::vector<std::wstring> ListNames(const WindowDriver& window) {
    // Reads at most kGridRows rows, those the list shows at once. Names scrolled out of view are
    // not seen.
    std::vector<std::wstring> names;
    for (int row = 0; row < kGridRows; ++row) {
      std::wstring name = window.ListText(row);
      if (name.empty()) break;
      names.push_back(std::move(name));
    }
    return names;
  }
  static bool ListShows(const WindowDriver& window, const std::vector<std::wstring>& names) {
    // Compares names and order. It has to wait, since a later start may end before the running
    // window has listed what it handed over.
    return WaitFor([&] { return ListNames(window) == names; });
  }

  TempDir dir;

 private:
  std::vector<PROCESS_INFORMATION> m_started;
  uint64_t m_seed = 0;
};

TEST_F(InstanceTest, ALaterStartHandsItsDrawingsToTheRunningWindowAndEnds) {
  // This window inherits the test program's own current folder, while later starts run in the
  // drawings' folder. Relative names therefore arrive correctly only if the later start makes them
  // absolute before handing them over.
  WindowDriver window;
  ASSERT_TRUE(window.Started());
  MakeDrawing("a.jww", "A1");
  MakeDrawing("b.jww", "B1");
  MakeDrawing("c.jww", "C1");
  // It has the drawings' suffix, so the refusal must come from the content and not from the name.
  TempDir::WriteBytes(dir.PathOf("broken.jww"), "JwwData. not a drawing");

  // Relative names are the later start's folder's.
  EXPECT_EQ(StartAgain({L"b.jww", L".\\a.jww"}), 0u);
  EXPECT_TRUE(ListShows(window, {L"a.jww", L"b.jww"})) << "one adding, in natural order";
  EXPECT_EQ(window.Text(kLine1First), L"A1");
  EXPECT_EQ(window.Text(kFolder), WidePath(dir.Folder()));
  EXPECT_EQ(Tav1Processes().size(), 1u);

  // As the add button: a drawing already in the table skipped without a word, a refusal told
  // in the running window.
  EXPECT_EQ(StartAgain({L"a.jww", L"c.jww", L"broken.jww"}), 0u);
  // The later start has already ended with 0 when the running window opens its message box, so the
  // box is waited for. AnswerMessage gives false as long as there is none.
  EXPECT_TRUE(WaitFor([&] { return window.AnswerMessage(); }));
  // Exactly one message: it names the refused file, and nothing is said about a.jww, which was in
  // the table already.
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("broken.jwwは対象外です")});
  // The refusal of one file does not hold back c.jww, which came in the same request.
  EXPECT_TRUE(ListShows(window, {L"a.jww", L"b.jww", L"c.jww"}));

  // One folder to a table.
  window.messages.clear();
  // The second folder lies inside the first, which shows that a subfolder counts as another folder
  // too.
  ASSERT_TRUE(CreateDirectoryW(WidePath(dir.PathOf("other")).c_str(), nullptr));
  MakeDrawing("other/d.jww", "D1");
  EXPECT_EQ(StartAgain({L"other\\d.jww"}), 0u);
  EXPECT_TRUE(WaitFor([&] { return window.AnswerMessage(); }));
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("別のフォルダは追加できません!")});
  EXPECT_EQ(ListNames(window).size(), 3u);
  EXPECT_EQ(Tav1Processes().size(), 1u);
  EXPECT_EQ(window.Close(), 0u);
}

TEST_F(InstanceTest, ALaterStartWithoutDrawingsBringsTheWindowBack) {
  WindowDriver window;
  ASSERT_TRUE(window.Started());
  PostMessageW(window.Frame(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // The window must really be minimized first. Otherwise the check after the later start could
  // pass without anything having been restored.
  ASSERT_TRUE(WaitFor([&] { return IsIconic(window.Frame()) != FALSE; }));

  EXPECT_EQ(StartAgain({}), 0u);
  EXPECT_TRUE(WaitFor([&] { return IsIconic(window.Frame()) == FALSE; }));
  // Being restored and being in front are separate states, so both are checked.
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == window.Frame(); }));
  EXPECT_TRUE(ListNames(window).empty());
  EXPECT_EQ(Tav1Processes().size(), 1u);
}

TEST_F(InstanceTest, DrawingsThatArriveWhileAMessageIsOpenAreAddedAfterIt) {
  WindowDriver window;
  ASSERT_TRUE(window.Started());
  MakeDrawing("a.jww", "A1");
  MakeDrawing("b.jww", "B1");
  TempDir::WriteBytes(dir.PathOf("broken.jww"), "JwwData. not a drawing");

  // The refusal's message box waits for the user, inside the add command.
  EXPECT_EQ(StartAgain({L"broken.jww"}), 0u);
  // FindDialog only looks. AnswerMessage would close the box and end the very command that has to
  // stay open here.
  ASSERT_TRUE(WaitFor([&] { return window.FindDialog(win::kMessageCaption) != nullptr; }));
  // Later starts are answered at once; their drawings wait for the command's end.
  EXPECT_EQ(StartAgain({L"b.jww"}), 0u);
  EXPECT_EQ(StartAgain({L"a.jww"}), 0u);
  // That nothing happens can't be waited for, so the window gets a moment in which a premature
  // adding would show.
  Sleep(300);
  EXPECT_TRUE(ListNames(window).empty());

  // Closing the box ends the add command, and the two waiting requests are taken up. b.jww was
  // sent first, yet the list must read a, b.
  EXPECT_TRUE(window.AnswerMessage());
  EXPECT_TRUE(ListShows(window, {L"a.jww", L"b.jww"})) << "added together, in natural order";
  EXPECT_EQ(window.messages, std::vector<std::wstring>{W("broken.jwwは対象外です")});
}

TEST_F(InstanceTest, OfStartsAtTheSameMomentOneWindowStaysWithEveryDrawing) {
  // As Explorer starts the program once for each of several selected drawings.
  std::vector<std::wstring> names;
  // Kept apart from m_started, because one of these processes will pass to the WindowDriver below
  // and must have a single owner.
  std::vector<PROCESS_INFORMATION> starts;
  for (const char* name : {"a.jww", "b.jww", "c.jww", "d.jww"}) {
    MakeDrawing(name, name);
    names.push_back(W(name));
    starts.push_back(Start({W(name)}));
  }
  // Gives the indexes of the starts that still run, so the same call serves to count them and to
  // name the survivor.
  const auto running = [&] {
    std::vector<size_t> left;
    for (size_t i = 0; i < starts.size(); ++i) {
      if (WaitForSingleObject(starts[i].hProcess, 0) == WAIT_TIMEOUT) left.push_back(i);
    }
    return left;
  };
  ASSERT_TRUE(WaitFor([&] { return running().size() == 1; }));
  // Which start becomes the window depends on timing, so the test takes whichever remains.
  const size_t window = running().front();
  for (size_t i = 0; i < starts.size(); ++i) {
    // The survivor's handles stay open here, as the driver takes them over and closes them.
    if (i == window) continue;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(starts[i].hProcess, &code);
    EXPECT_EQ(code, 0u) << i;
    CloseHandle(starts[i].hThread);
    CloseHandle(starts[i].hProcess);
  }

  WindowDriver driver(starts[window]);
  ASSERT_TRUE(driver.Started());
  EXPECT_TRUE(WaitFor([&] {
    std::vector<std::wstring> shown = ListNames(driver);
    // The requests arrive in no fixed order and perhaps in several addings, so the rows are sorted
    // before comparing. `names` was filled from a to d and is sorted already.
    std::sort(shown.begin(), shown.end());
    return shown == names;
  }));
  EXPECT_EQ(Tav1Processes().size(), 1u);
  EXPECT_EQ(driver.Close(), 0u);
}

TEST_F(InstanceTest, ExplorersDropOnTheOpenVerbHandsTheWholeSelectionToTheRunningWindow) {
  WindowDriver window;
  ASSERT_TRUE(window.Started());
  std::vector<std::wstring> selection;
  for (const char* name : {"c.jww", "a.jww", "b.jww"}) {
    // Absolute paths, as a shell selection has them. The server is started by COM, not in the
    // drawings' folder.
    selection.push_back(WidePath(MakeDrawing(name, name)));
  }
  // Must exist before the drop, since COM reads the key when it makes the target, and lasts until
  // the test ends.
  DropTargetRegistration registration;
  EXPECT_EQ(DropOnTheOpenVerb(selection), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_TRUE(ListShows(window, {L"a.jww", L"b.jww", L"c.jww"})) << "one adding of all";
  // Drop may return before the process that COM started has ended, so the count is waited for.
  EXPECT_TRUE(WaitFor([] { return Tav1Processes().size() == 1; }));
}

TEST_F(InstanceTest, ExplorersDropWithoutAWindowOpensOneWithTheSelection) {
  std::vector<std::wstring> selection;
  for (const char* name : {"b.jww", "a.jww"})
    selection.push_back(WidePath(MakeDrawing(name, name)));
  DropTargetRegistration registration;
  EXPECT_EQ(DropOnTheOpenVerb(selection), static_cast<DWORD>(DROPEFFECT_COPY));

  // The start that COM made is the window now.
  DWORD processId = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<DWORD> running = Tav1Processes();
    // Zero stands for "not exactly one process yet" and keeps the wait going.
    processId = running.size() == 1 ? running.front() : 0;
    return processId != 0;
  }));
  // Put together by hand, as COM tells nothing of the process it started. The thread's handle and
  // id stay zero, so the driver's FocusedControl would ask about the foreground thread instead of
  // this window's.
  PROCESS_INFORMATION started{};
  started.dwProcessId = processId;
  // The driver waits for the process, may end it, and reserves, reads and writes memory in it, so
  // it needs wide access. It also closes this handle.
  started.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  ASSERT_NE(started.hProcess, nullptr);
  WindowDriver window(started);
  ASSERT_TRUE(window.Started());
  EXPECT_TRUE(ListShows(window, {L"a.jww", L"b.jww"}));
  EXPECT_EQ(window.Close(), 0u);
}

TEST(InstanceDropTest, TakesEveryPathOfTheSelectionInItsOrder) {
  const std::vector<std::wstring> paths = {L"C:\\plans\\b.jww", W("C:\\図面 1\\図1.jww"),
                                           L"\\\\server\\share\\a.JWW"};
  auto* selection = new FileSelection(paths);
  // Compared without sorting: a drop keeps the selection's order, and a network path, Japanese
  // names and a suffix in capitals come through unchanged.
  EXPECT_EQ(win::DroppedPaths(*selection), paths);
  selection->Release();
  auto* nothing = new FileSelection({});
  EXPECT_TRUE(win::DroppedPaths(*nothing).empty());
  nothing->Release();
}

TEST(InstanceRequestTest, CarriesAbsolutePathsEachEndedByAZero) {
  struct Case {
    const char* name;
    std::vector<std::wstring> paths;
    std::wstring data;
  };
  // The length 32 is needed because a plain literal would stop at its first zero: C:\d\b.jww has
  // 10 characters and the network path 20, each with one zero, 11 + 21 = 32.
  const Case cases[] = {
      {"none_only_the_window", {}, std::wstring()},
      {"two_in_order",
       {L"C:\\d\\b.jww", L"\\\\server\\share\\a.jww"},
       std::wstring(L"C:\\d\\b.jww\0\\\\server\\share\\a.jww\0", 32)},
      {"any_script", {W("D:\\図面\\図1.jww")}, W("D:\\図面\\図1.jww") + L'\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring data = win::EncodeOpenRequest(c.paths);
    EXPECT_EQ(data, c.data);
    // cbData counts bytes, so the 32 characters of the second case are sent as 64. An empty list
    // is sent as no bytes and a null pointer.
    COPYDATASTRUCT copy{win::kOpenRequestTag, static_cast<DWORD>(data.size() * sizeof(wchar_t)),
                        data.empty() ? nullptr : const_cast<wchar_t*>(data.data())};
    const std::optional<std::vector<std::wstring>> read = win::DecodeOpenRequest(copy);
    // An empty request is still a valid one: it decodes to a list without paths, which differs
    // from the missing value given for refused data.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.paths);
  }
}

TEST(InstanceRequestTest, RefusesDataThatIsNoRequestOfOurs) {
  // Eight characters and the path's zero. The length is given so that the zero counts as part of
  // the data.
  const std::wstring good(L"C:\\a.jww\0", 9);
  struct Case {
    const char* name;
    ULONG_PTR tag;
    std::wstring data;
    DWORD bytes;  // as the sender claims
  };
  const DWORD whole = static_cast<DWORD>(good.size() * sizeof(wchar_t));
  // Each case breaks one rule. The good data has 9 characters, 18 bytes: 17 bytes split a
  // character, and 16 leave out the last path's zero. The three cases after those have matching
  // sizes, so it is the path itself that is refused: without a root, with a drive but no root, or
  // empty.
  const Case cases[] = {
      {"another_programs_tag", 1, good, whole},
      {"half_a_character", win::kOpenRequestTag, good, whole - 1},
      {"last_path_without_its_zero", win::kOpenRequestTag, good, whole - 2},
      {"relative_path", win::kOpenRequestTag, std::wstring(L"a.jww\0", 6), 12},
      {"drive_relative_path", win::kOpenRequestTag, std::wstring(L"C:a.jww\0", 8), 16},
      {"empty_path", win::kOpenRequestTag, std::wstring(L"\0", 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is the claimed one, not the string's. No claim exceeds the data, so the decoder
    // never reads past it.
    COPYDATASTRUCT copy{c.tag, c.bytes, const_cast<wchar_t*>(c.data.data())};
    EXPECT_FALSE(win::DecodeOpenRequest(copy).has_value());
  }
}

TEST(InstanceCommandLineTest, NamesEveryFileMadeAbsoluteInTheGivenOrder) {
  TempDir folder;
  const std::wstring current = WidePath(folder.Folder());  // ends with a backslash
  wchar_t saved[MAX_PATH] = {};
  // The current folder belongs to the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
  struct Case {
    const char* name;
    std::wstring commandLine;
    bool comStart;
    std::vector<std::wstring> paths;
  };
  // The first word is the program and never counts as a file. No folder "sub" exists, so
  // sub\..\b.jww has to be folded as text to b.jww in the current folder. The two COM spellings
  // set comStart and must not turn up as file names.
  const Case cases[] = {
      {"none", L"tav1.exe", false, {}},
      {"absolute_kept_quoted_with_spaces",
       L"\"C:\\Program Files\\tav1.exe\" \"C:\\my plans\\b.jww\" C:\\d\\a.JWW",
       false,
       {L"C:\\my plans\\b.jww", L"C:\\d\\a.JWW"}},
      {"relative_against_the_current_folder",
       L"tav1.exe a.jww sub\\..\\b.jww",
       false,
       {current + L"a.jww", current + L"b.jww"}},
      {"any_script", W("tav1.exe 図面\\図1.jww"), false, {current + W("図面\\図1.jww")}},
      {"empty_arguments_dropped", L"tav1.exe \"\" a.jww", false, {current + L"a.jww"}},
      // COM's start of the drop target's server.
      {"com_start", L"\"C:\\Programs\\tav1.exe\" -Embedding", true, {}},
      {"com_start_other_spelling", L"tav1.exe /embedding", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const win::StartArguments start = win::ParseCommandLine(c.commandLine.c_str());
    EXPECT_EQ(start.comStart, c.comStart);
    std::vector<std::wstring> paths;
    // The parser gives its files in UTF-8, so they are widened again for the comparison.
    for (const std::string& path : start.files) paths.push_back(W(path.c_str()));
    EXPECT_EQ(paths, c.paths);
  }
  // Also leaves the temporary folder before `folder` goes out of scope: Windows can't remove a
  // directory that is a process's current one.
  SetCurrentDirectoryW(saved);
}

}  // namespace
}  // namespace tav1::test
