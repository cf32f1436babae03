#include "format/list_scan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "format/exceptions.h"
#include "format/list_scanner.h"

namespace jww {

using list_walk::ListScanner;

bool ListsWouldLoad(std::string_view file, uint64_t offset, uint32_t version,
                    const ClassRegistry& registry) {
  if (offset > file.size()) return false;
  ListScanner scanner(file, offset, version, registry);
  // Both lists stand at the top level; whatever follows them is kept as it is.
  return scanner.List(0) && scanner.List(0);
}

ListScan ScanLists(std::string_view file, uint64_t offset, uint32_t version,
                   const ClassRegistry& registry) {
  ListScan scan;
  if (offset > file.size()) return scan;
  ListScanner scanner(file, offset, version, registry);
  scan.wouldLoad = scanner.List(0, &scan.entities) && scanner.List(0, &scan.blocks);
  scan.savedAsIs = scan.wouldLoad && scanner.SavedAsIs();
  return scan;
}

ListScan ScanLists(ScanStream& stream, uint32_t version, const ClassRegistry& registry,
                   const SharedWalk& sharing) {
  ListScan scan;
  ListScanner scanner(stream, version, registry);
  const bool shared = stream.CanShare() && stream.FileLength() >= sharing.minFileBytes;
  scan.wouldLoad =
      (shared ? scanner.SharedList(&scan.entities, sharing) : scanner.List(0, &scan.entities)) &&
      scanner.List(0, &scan.blocks);
  scan.savedAsIs = scan.wouldLoad && scanner.SavedAsIs();
  scan.elementsTakenOver = scanner.ElementsTakenOver();
  return scan;
}

ScanStream::ScanStream(CFile& file, ByteBuffer& buffer, uint64_t offset,
                       std::string_view alreadyRead, bool atEnd, CFile* copyTo)
    : m_file(file), m_buffer(buffer), m_copyTo(copyTo), m_length(file.GetLength()), m_atEnd(atEnd) {
  if (m_buffer.size() < kBlockBytes || m_buffer.size() < alreadyRead.size()) {
    m_buffer.resize(std::max(kBlockBytes, alreadyRead.size()));
  }
  if (!alreadyRead.empty()) std::memmove(m_buffer.data(), alreadyRead.data(), alreadyRead.size());
  m_end = m_buffer.data() + alreadyRead.size();
  m_windowEndOffset = offset + alreadyRead.size();
  HandOn(m_buffer.data(), alreadyRead.size());
}

uint64_t ScanStream::BytesAfterWindow() const {
  return m_length > m_windowEndOffset ? m_length - m_windowEndOffset : 0;
}

void ScanStream::HandOn(const char* bytes, size_t count) {
  if (m_copyTo == nullptr || count == 0) return;
  try {
    m_copyTo->Write(bytes, count);
  } catch (const CException& e) {
    m_copyError = e.what();
    m_copyTo = nullptr;
  } catch (const std::bad_alloc&) {
    m_copyError = "out of memory while writing the drawing";
    m_copyOutOfMemory = true;
    m_copyTo = nullptr;
  }
}

bool ScanStream::Fill(const char* from, size_t needed) {
  char* const start = m_buffer.data();
  size_t kept = static_cast<size_t>(m_end - from);
  if (from != start && kept > 0) std::memmove(start, from, kept);
  m_end = start + kept;
  if (needed > m_buffer.size()) return false;  // longer than any item read in one piece
  while (kept < needed && !m_atEnd) {
    const size_t wanted = m_buffer.size() - kept;
    size_t delivered = 0;
    try {
      delivered = m_readsAtOffsets ? m_file.ReadAt(m_windowEndOffset, m_end, wanted)
                                   : m_file.Read(m_end, wanted);
    } catch (const CException& e) {
      m_readError = e.what();
      m_atEnd = true;
      return false;
    } catch (const std::bad_alloc&) {
      m_readError = "out of memory while reading at byte " + std::to_string(m_windowEndOffset);
      m_atEnd = true;
      return false;
    }
    // Fewer bytes than asked for only at the end of the file.
    if (delivered < wanted) m_atEnd = true;
    HandOn(m_end, delivered);
    m_end += delivered;
    m_windowEndOffset += delivered;
    kept += delivered;
  }
  return kept >= needed;
}

void ScanStream::JumpTo(uint64_t offset) {
  m_end = m_buffer.data();
  m_windowEndOffset = offset;
  m_atEnd = false;
  m_readsAtOffsets = true;
}

bool ScanStream::ReadToEnd() {
  while (!m_atEnd) {
    Fill(m_end, m_buffer.size());
  }
  return m_readError.empty();
}

}  // namespace jww
