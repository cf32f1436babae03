// SingleInstance: one tav1.exe window per user and session. The first start creates a small
// shared record named after the user (in the session's namespace, closed to other users by
// the default security of the user's objects) and, once its window exists, writes the
// window's handle into it. A later start finds the record, sends its drawings to that window
// (open_request.h) and ends; the window adds them as its add button adds chosen files and
// comes to the front. A later start without drawings only brings the window to the front.
//
// The system removes the record with the last process that holds it, so a window that
// crashed leaves nothing behind. Two starts at the same moment cannot both create it: the
// second waits for the first's window and hands over to it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tav1::win {

class SingleInstance {
 public:
  enum class Role {
    running,     // this start is the window; later starts hand over to it
    handedOver,  // the running window took this start's drawings: this start ends
    alone,       // neither: this start runs a window on its own; Problem() says why
  };

  // How long a start waits for a running window that is not ready yet, or busy beyond
  // answering.
  static constexpr DWORD kWaitMilliseconds = 15000;

  // The record of the user running this process in this session.
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The record's name: "Local\Tav1.Window." and the user's security id.
  static std::wstring RecordName();

  // Hands `paths` (absolute, UTF-8) to the running window when there is one, else becomes the
  // running window. Called before this start makes its window.
  Role Start(const std::vector<std::string>& paths);
  // The running window's frame, once it exists (null: none any more).
  void Publish(HWND frame);
  const std::wstring& Problem() const { return m_problem; }

 private:
  struct Record;
  bool SendTo(HWND frame, const std::vector<std::wstring>& paths);
  void Close();

  HANDLE m_mapping = nullptr;
  Record* m_record = nullptr;
  std::wstring m_problem;
};

}  // namespace tav1::win
