// Where the system's messages go: a modal message box in the window, stderr on the command
// line, a list in tests. Texts are Shift_JIS byte strings.
#pragma once

#include <string>

namespace tav1 {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows `text` and returns when the user has acknowledged it.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace tav1
