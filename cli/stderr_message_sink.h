// The memo layer's messages on the command line: each message (UTF-8, as the terminal's
// text) is kept, so that the command prints it on the file's one failure line together with
// the reason.
#pragma once

#include <string>

#include "memo/message_sink.h"

namespace jwwmemo {

class StderrMessageSink : public tav1::MessageSink {
 public:
  // The file the following messages are about.
  void SetCurrentPath(const std::string& path) {
    m_currentPath = path;
    m_lastMessage.clear();
  }
  // The last message shown since SetCurrentPath, in UTF-8; empty when none.
  const std::string& LastMessage() const { return m_lastMessage; }

  void ShowMessage(const std::string& text) override;

 private:
  std::string m_currentPath;
  std::string m_lastMessage;
};

}  // namespace jwwmemo
