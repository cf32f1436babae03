/*
 * Gives each read and write its number before the faults are checked, so a failing call uses one
 * up too, and then either throws or hands the call on to m_inner.
 */
#include "tests/support/faulty_cfile.h"

#include <cerrno>
#include <new>

#include "format/exceptions.h"

namespace tav1::test {

void FaultyCFile::Fail(bool diskFull, const std::string& what) {
  ++m_injected;
  throw jww::CFileException(diskFull ? jww::CFileException::diskFull : jww::CFileException::hardIO,
                            diskFull ? ENOSPC : EIO, GetFilePath(), "injected failure: " + what);
}

size_t FaultyCFile::Read(void* buffer, size_t count) {
  const size_t call = ++m_readCalls;
  if (m_faults.failReadCall == call) Fail(false, "read call " + std::to_string(call));
  if (m_faults.outOfMemoryAtReadCall == call) {
    ++m_injected;
    throw std::bad_alloc();
  }
  return m_inner.Read(buffer, count);
}

void FaultyCFile::Write(const void* buffer, size_t count) {
  const size_t call = ++m_writeCalls;
  if (m_faults.outOfMemoryAtWriteCall == call) {
    ++m_injected;
    throw std::bad_alloc();
  }
  if (m_faults.failWriteCall == call) Fail(false, "write call " + std::to_string(call));
  // With 10 bytes written, a limit of 12 and a count of 5, 12 lies in 10 to 14, so 2 bytes go out
  // and the disk is full. A write that ends exactly at the limit passes whole, and the next
  // non-empty one fails with nothing put out.
  if (m_faults.failWriteAtByte && *m_faults.failWriteAtByte >= m_bytesWritten &&
      *m_faults.failWriteAtByte < m_bytesWritten + count) {
    const size_t fits = static_cast<size_t>(*m_faults.failWriteAtByte - m_bytesWritten);
    if (fits > 0) {
      m_inner.Write(buffer, fits);
      m_bytesWritten += fits;
    }
    Fail(true, "no space at byte " + std::to_string(*m_faults.failWriteAtByte));
  }
  m_inner.Write(buffer, count);
  m_bytesWritten += count;
}

}  // namespace tav1::test
