// Where the system's messages go: a modal message box in the window, stderr on the command
// line, a list in tests.
//
// Message texts are UTF-8 from end to end: the memo layer writes them in UTF-8, a file name
// inside a message is the file's native path text (UTF-8 on every platform) as it is, and
// each sink shows them without a conversion to Shift_JIS: the Qt window as a QString, the
// Win32 window in UTF-16, the command line as they are. So a name with a character Shift_JIS
// lacks is shown as it is, not with a '?'. Only memo lines are Shift_JIS.
#pragma once

#include <string>

namespace tav1 {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows `text` (UTF-8) and returns when the user has acknowledged it.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace tav1
