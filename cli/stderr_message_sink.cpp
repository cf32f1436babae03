#include "cli/stderr_message_sink.h"

#include "cli/sjis_text.h"

namespace jwwmemo {

void StderrMessageSink::ShowMessage(const std::string& text) { m_lastMessage = Utf8FromSjis(text); }

}  // namespace jwwmemo
