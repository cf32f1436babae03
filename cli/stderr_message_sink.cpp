#include "cli/stderr_message_sink.h"

#include "cli/file_report.h"
#include "cli/sjis_text.h"

namespace jwwmemo {

void StderrMessageSink::ShowMessage(const std::string& text) {
  m_lastMessage = Utf8FromSjis(text);
  ReportFileFailure(m_currentPath, m_lastMessage);
}

}  // namespace jwwmemo
