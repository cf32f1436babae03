/*
 * Turns one COM drop into a list of file paths. ReceiveDroppedFiles registers a class object and
 * pumps this thread's messages; COM's calls arrive through them, the class object makes a drop
 * target, and its Drop stores the paths through DroppedPaths. The waiting loop and the drop target
 * share one Received record, whose flag ends the wait. COM must be initialised before the class is
 * registered, and the class revoked before its object leaves the stack.
 */
#include "app-win32/drop_target.h"

#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>

#include <memory>
#include <utility>

#include "app-win32/win_text.h"

namespace tav1::win {
namespace {

// What a drop left: the paths, and whether it came.
struct Received {
  std::vector<std::wstring> paths;
  // Set even when a drop brought no usable path, so the wait ends at once instead of running to
  // its limit.
  bool dropped = false;
};

class DropTarget final : public IDropTarget {
 public:
  explicit DropTarget(std::shared_ptr<Received> received) : m_received(std::move(received)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Interlocked counting, with the last Release deleting the object; the pointer must not be used
  // after that.
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD /*keys*/, POINTL /*point*/,
                                      DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The answer is kept because DragOver gets no data object to ask again.
    m_accepts = data != nullptr && data->QueryGetData(&format) == S_OK;
    if (effect != nullptr) *effect = m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD /*keys*/, POINTL /*point*/, DWORD* effect) override {
    if (effect != nullptr) *effect = m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD /*keys*/, POINTL /*point*/,
                                 DWORD* effect) override {
    // The paths must be copied out here, since the data object is only lent for the length of the
    // call.
    if (data != nullptr) m_received->paths = DroppedPaths(*data);
    m_received->dropped = true;
    if (effect != nullptr) *effect = m_received->paths.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  // Private, so that the object can only be made with new and end through Release.
  ~DropTarget() = default;

  // Shared: Explorer may let the target go after this start stopped waiting for it.
  std::shared_ptr<Received> m_received;
  // Starts at 1 for the creator's own reference, which CreateInstance gives back.
  LONG m_references = 1;
  bool m_accepts = false;
};

// The class object: lives on the stack of ReceiveDroppedFiles, which revokes it before it goes.
class DropTargetClass final : public IClassFactory {
 public:
  explicit DropTargetClass(std::shared_ptr<Received> received) : m_received(std::move(received)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the lifetime is that of the stack frame, so nothing is counted or deleted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* target = new DropTarget(m_received);
    // The count goes from 1 to 2 on success, and Release leaves the caller's 1. For an unknown
    // interface it stays 1, and Release deletes the target.
    const HRESULT result = target->QueryInterface(id, object);
    target->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL /*lock*/) override { return S_OK; }

 private:
  std::shared_ptr<Received> m_received;
};

}  // namespace

std::vector<std::wstring> DroppedPaths(IDataObject& data) {
  std::vector<std::wstring> paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data.GetData(&format, &medium) != S_OK) return paths;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating null: a path of 8 characters needs a
        // buffer of 9 and is cut back to 8.
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        if (!path.empty()) paths.push_back(std::move(path));
      }
      GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return paths;
}

std::vector<std::string> ReceiveDroppedFiles(DWORD waitMilliseconds) {
  std::vector<std::string> paths;
  // COM's calls come as messages of this thread: a single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return paths;
  const auto received = std::make_shared<Received>();
  DropTargetClass factory(received);
  DWORD cookie = 0;
  // Single use: one client connects to this registration, and a later activation needs another
  // server process.
  if (FAILED(CoRegisterClassObject(kOpenDropTargetClsid, &factory, CLSCTX_LOCAL_SERVER,
                                   REGCLS_SINGLEUSE, &cookie))) {
    return paths;
  }
  const ULONGLONG end = GetTickCount64() + waitMilliseconds;
  while (!received->dropped) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    // Sleeps until a message comes or the rest of the time is over; with 30000 ms allowed and
    // 12000 gone, at most 18000 more.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG message;
    // Empties the queue before waiting again, because the wait does not wake for messages that
    // were already there when a peek looked. It stops as soon as the drop has come.
    while (!received->dropped && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Reached after a drop and after a timeout alike; COM holds a pointer to the factory on this
  // stack until here.
  CoRevokeClassObject(cookie);
  for (const std::wstring& path : received->paths) paths.push_back(ToUtf8(path));
  return paths;
}

}  // namespace tav1::win
