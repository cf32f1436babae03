/*
 * Writes append to the end of one byte string while reads advance a separate position, so written
 * bytes can be read back without a seek.
 */
#include "format/memory_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace jww {

MemoryFile::MemoryFile(std::string path) : m_path(std::move(path)) {}

MemoryFile::MemoryFile(std::string path, std::string_view bytes)
    : m_path(std::move(path)), m_bytes(bytes) {}

MemoryFile::MemoryFile(std::string path, std::string&& bytes)
    : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

size_t MemoryFile::Read(void* buffer, size_t count) {
  // With 10 bytes and the position at 8, 2 are available, so a request for 5 delivers 2 and the
  // next delivers 0.
  const size_t available = m_bytes.size() - std::min(m_readPosition, m_bytes.size());
  const size_t delivered = std::min(count, available);
  if (delivered > 0) std::memcpy(buffer, m_bytes.data() + m_readPosition, delivered);
  m_readPosition += delivered;
  return delivered;
}

std::string MemoryFile::ReleaseBytes() {
  m_readPosition = 0;
  // A plain move would leave m_bytes unspecified; the exchange makes it empty.
  return std::exchange(m_bytes, std::string());
}

void MemoryFile::Write(const void* buffer, size_t count) {
  m_bytes.append(static_cast<const char*>(buffer), count);
}

}  // namespace jww
