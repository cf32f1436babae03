#include "format/file.h"

#include <new>

#include "format/exceptions.h"

namespace jww {

namespace {

constexpr size_t kTrailingBytes = 4096;

}  // namespace

void CFile::SeekToBegin() {
  throw CNotSupportedException("this file cannot be read from its beginning again");
}

void ReadAll(CFile& file, std::string& bytes) {
  try {
    // Room for a little more than the file held when it was opened: a file that grew since
    // is read to its new end, as a load reads it, and a short read marks the end.
    bytes.resize(static_cast<size_t>(file.GetLength()) + kTrailingBytes);
    size_t size = file.Read(bytes.data(), bytes.size());
    while (size == bytes.size()) {
      bytes.resize(2 * size);
      size += file.Read(bytes.data() + size, bytes.size() - size);
    }
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    throw CMemoryException("no memory to read a file of " + std::to_string(file.GetLength()) +
                           " bytes");
  }
}

}  // namespace jww
