// CFile: the open file under an archive. Reading delivers n bytes, fewer only at the end
// of the file; writing writes n bytes or raises CFileException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jww {

class CFile {
 public:
  virtual ~CFile() = default;

  // Returns how many bytes were delivered; fewer than `count` only at the end of the file.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual void Write(const void* buffer, size_t count) = 0;
  // Size of the file in bytes when it was opened for reading (the archive uses it to refuse
  // lengths and counts that the rest of the file cannot hold).
  virtual uint64_t GetLength() const = 0;
  virtual void Close() = 0;
  virtual const std::string& GetFilePath() const = 0;
  // Reads from the beginning again (a load that starts over after a quick look). Files that
  // cannot raise CNotSupportedException.
  virtual void SeekToBegin();
};

// Reads the whole file into `bytes`, straight from the file: one system call for a file of any
// size, and to its end if it grew since it was opened. `bytes` keeps its buffer from one file
// to the next. Raises CMemoryException when there is no memory for the bytes, and what the
// file's Read raises.
void ReadAll(CFile& file, std::string& bytes);

}  // namespace jww
