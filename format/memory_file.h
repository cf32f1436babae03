// CFile over a byte string in memory: reading from given bytes, or collecting written bytes.
// Used to compare a drawing's saved form with its file and by tests and fuzzers.
#pragma once

#include <string>
#include <string_view>

#include "format/file.h"

namespace jww {

class MemoryFile final : public CFile {
 public:
  // A file to write into; the bytes collect in Bytes().
  explicit MemoryFile(std::string path = "<memory>");
  // A file to read `bytes` from (the bytes are copied).
  MemoryFile(std::string path, std::string_view bytes);
  // A file to read `bytes` from, taking them over without a copy.
  MemoryFile(std::string path, std::string&& bytes);

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  uint64_t GetLength() const override { return m_bytes.size(); }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_path; }
  void SeekToBegin() override { m_readPosition = 0; }

  const std::string& Bytes() const { return m_bytes; }
  // Hands the bytes back (for their buffer to be used again); the file is empty afterwards.
  std::string ReleaseBytes();

 private:
  std::string m_path;
  std::string m_bytes;
  size_t m_readPosition = 0;
};

}  // namespace jww
