/*
 * Keeps only the newest message: each call overwrites the one before.
 */
#include "cli/stderr_message_sink.h"

namespace jwwmemo {

void StderrMessageSink::ShowMessage(const std::string& text) { m_lastMessage = text; }

}  // namespace jwwmemo
