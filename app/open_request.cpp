/*
 * Builds a request in one go and reads it back piece by piece. Feed gathers bytes, checks the
 * header once, then cuts off a path at each zero byte until an empty entry completes the request;
 * a broken rule ends in Fail. Both end states are final, so each request needs a new reader.
 */
#include "app/open_request.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tav1 {

// No path may be empty, since its lone zero byte would read as the end. An empty list gives the
// header and one zero byte, a complete request without paths.
QByteArray EncodeOpenRequest(const std::vector<std::string>& nativePaths) {
  QByteArray message(kOpenRequestHeader);
  for (const std::string& path : nativePaths) {
    message.append(path.data(), static_cast<qsizetype>(path.size()));
    message.append('\0');
  }
  message.append('\0');
  return message;
}

OpenRequestReader::State OpenRequestReader::Fail(std::string problem) {
  m_problem = std::move(problem);
  m_paths.clear();
  m_buffer.clear();
  return m_state = State::invalid;
}

OpenRequestReader::State OpenRequestReader::Feed(const QByteArray& bytes) {
  if (m_state != State::incomplete) return m_state;
  // Counted apart from the buffer, which shrinks as paths are cut off.
  m_received += static_cast<size_t>(bytes.size());
  if (m_received > kOpenRequestMaxBytes) {
    return Fail("longer than " + std::to_string(kOpenRequestMaxBytes) + " bytes");
  }
  m_buffer.append(bytes);

  const qsizetype headerSize = static_cast<qsizetype>(std::strlen(kOpenRequestHeader));
  if (!m_headerRead) {
    // Compares what has arrived so far: "tav" waits for more, "x" fails at once.
    const qsizetype compared = std::min(m_buffer.size(), headerSize);
    if (std::memcmp(m_buffer.constData(), kOpenRequestHeader, static_cast<size_t>(compared)) != 0) {
      return Fail("no request of tav1");
    }
    if (m_buffer.size() < headerSize) return m_state;
    m_buffer.remove(0, headerSize);
    m_headerRead = true;
  }

  qsizetype start = 0;
  for (qsizetype end = m_buffer.indexOf('\0'); end >= 0; end = m_buffer.indexOf('\0', start)) {
    if (end == start) {
      // The empty entry ends the request; nothing may follow it.
      if (end + 1 != m_buffer.size()) return Fail("bytes after the end of the request");
      m_buffer.clear();
      return m_state = State::complete;
    }
    std::string path(m_buffer.constData() + start, static_cast<size_t>(end - start));
    // Relative paths would be taken from the running window's folder, not the sender's.
    if (path.front() != '/') return Fail("a path that is not absolute: " + path);
    m_paths.push_back(std::move(path));
    start = end + 1;
  }
  // Keeps the unfinished path: "/a", a zero byte and "/b" leave "/b" for the next call.
  m_buffer.remove(0, start);
  return m_state;
}

}  // namespace tav1
