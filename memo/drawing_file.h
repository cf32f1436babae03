// A drawing's file, open through the platform layer, as the codec reads and writes it: a CFile
// whose failures are the codec's exceptions carrying the platform's words, and that names the
// drawing as the user named it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "format/drawing_slot.h"
#include "format/file.h"
#include "platform/env.h"

namespace tav1 {

class DrawingFile final : public jww::CFile {
 public:
  // `length` is the file's size as it was opened (what the archive checks lengths against);
  // a file being written starts empty.
  DrawingFile(platform::File& file, std::string name, uint64_t length);

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  uint64_t GetLength() const override { return m_length; }
  void Close() override {}  // the file belongs to its opener
  const std::string& GetFilePath() const override { return m_name; }
  void SeekToBegin() override;

 private:
  platform::File& m_file;
  std::string m_name;
  uint64_t m_length;
};

// Opens the drawing at `path` for reading and hands it to `read`; a file that cannot be opened
// is an openFailed DrawingError with the platform's words.
template <typename Read>
std::optional<jww::DrawingError> WithDrawingFile(platform::Env& env, const std::string& path,
                                                 Read&& read) {
  platform::Result<std::unique_ptr<platform::File>> opened = env.OpenForReading(path);
  if (!opened) return jww::DrawingError{jww::DrawingError::openFailed, opened.GetStatus().Message()};
  platform::Result<platform::FileInfo> info = (*opened)->Info();
  if (!info) return jww::DrawingError{jww::DrawingError::openFailed, info.GetStatus().Message()};
  DrawingFile file(**opened, path, info->size);
  return read(file);
}

}  // namespace tav1
