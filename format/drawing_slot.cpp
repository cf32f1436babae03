#include "format/drawing_slot.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "format/archive.h"
#include "format/exceptions.h"
#include "format/list_scan.h"
#include "format/memory_file.h"

namespace jww {

namespace {

constexpr size_t kTrailingChunk = 4096;

// Whatever follows the block-definition list: carried so that a rewrite keeps it.
std::string ReadRest(CArchive& ar) {
  std::string rest;
  char chunk[kTrailingChunk];
  for (;;) {
    const size_t delivered = ar.Read(chunk, sizeof chunk);
    rest.append(chunk, delivered);
    if (delivered < sizeof chunk) return rest;
  }
}

// Reads the whole file into `bytes`, straight from the file: one system call for a drawing of
// any size. The string's buffer is used again from one drawing to the next, so a folder of
// drawings is read without fresh memory for each.
void ReadAll(CFile& file, std::string& bytes) {
  try {
    // Room for a little more than the file held when it was opened: a file that grew since
    // is read to its new end, as a load reads it, and a short read marks the end.
    bytes.resize(static_cast<size_t>(file.GetLength()) + kTrailingChunk);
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

// Runs `read`, which reads through `ar`. Memory that cannot be had anywhere in the reading
// (an object, a list's node, a string) fails this drawing only, like any other failure of the
// archive, at the position the archive had reached.
template <typename Read>
void ReadWithinMemory(CArchive& ar, Read read) {
  const auto outOfMemory = [&ar] {
    return CMemoryException("out of memory while reading at byte " +
                            std::to_string(ar.GetPosition()));
  };
  try {
    read();
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  } catch (const std::length_error&) {
    throw outOfMemory();
  }
}

constexpr char kOutOfMemory[] = "out of memory while reading the drawing";

// Opens `path` for reading, hands the file to `read` and closes it. A file that cannot be
// opened is openFailed.
template <typename Read>
std::optional<DrawingError> ReadFileAt(const std::string& path, FileServices& files, Read read) {
  std::unique_ptr<CFile> file;
  try {
    file = files.OpenForReading(path);
  } catch (const CException& e) {
    return DrawingError{DrawingError::openFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::openFailed, kOutOfMemory};
  }
  std::optional<DrawingError> result = read(*file);
  try {
    file->Close();
  } catch (const CException&) {
    // Everything was read already; a file opened for reading has nothing left to lose.
  }
  return result;
}

}  // namespace

DrawingSlot::DrawingSlot() = default;

void DrawingSlot::Clear() {
  entityList.DeleteAll();
  blockList.DeleteAll();
  trailingBytes.clear();
  m_headerOnly = false;
  m_fileBuffer = std::string();  // a full load wants the memory for its objects
}

void DrawingSlot::LoadLists(CArchive& ar) {
  entityList.Serialize(ar);
  blockList.Serialize(ar);
  trailingBytes = ReadRest(ar);
  ar.Close();
}

std::optional<DrawingError> DrawingSlot::Load(const std::string& path, FileServices& files) {
  Clear();
  return ReadFileAt(path, files, [this](CFile& file) { return LoadFrom(file); });
}

std::optional<DrawingError> DrawingSlot::LoadFrom(CFile& file) {
  Clear();
  // The slot's header governs the entity records of this file.
  g_pKiso = &kiso;
  try {
    CArchive ar(file, CArchive::load, CArchive::kDrawingBufferSize);
    ReadWithinMemory(ar, [&] {
      kiso.Serialize(ar);
      LoadLists(ar);
    });
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::readFailed, kOutOfMemory};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::LoadHeader(const std::string& path,
                                                    FileServices& files) {
  // The slot is emptied only once the file is open, so that its byte buffer is used again.
  std::optional<DrawingError> result =
      ReadFileAt(path, files, [this](CFile& file) { return LoadHeaderFrom(file); });
  if (result && result->kind == DrawingError::openFailed) Clear();
  return result;
}

std::optional<DrawingError> DrawingSlot::LoadHeaderFrom(CFile& file) {
  std::string fileBytes = std::move(m_fileBuffer);
  Clear();
  try {
    ReadAll(file, fileBytes);
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  }

  MemoryFile bytes(file.GetFilePath(), std::move(fileBytes));
  struct KeepBuffer {
    MemoryFile& bytes;
    std::string& buffer;
    ~KeepBuffer() { buffer = bytes.ReleaseBytes(); }
  } keepBuffer{bytes, m_fileBuffer};

  g_pKiso = &kiso;
  try {
    CArchive ar(bytes, CArchive::load, CArchive::kDrawingBufferSize);
    bool vouchedFor = false;
    ReadWithinMemory(ar, [&] {
      kiso.Serialize(ar);
      vouchedFor = ListsWouldLoad(bytes.Bytes(), ar.GetPosition(), kiso.m_nVersion);
      // Not vouched for: the full load decides, and words any failure.
      if (!vouchedFor) LoadLists(ar);
    });
    m_headerOnly = vouchedFor;
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::readFailed, kOutOfMemory};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::Save(const std::string& path, FileServices& files,
                                              const ReplaceOptions& options) {
  if (std::optional<DrawingError> refusal = RefuseHeaderOnly()) return refusal;
  std::unique_ptr<ReplacementFile> replacement;
  try {
    replacement = files.CreateReplacement(path, options);
  } catch (const CException& e) {
    return DrawingError{DrawingError::openFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::openFailed, "out of memory"};
  }
  // On any failure the replacement is destroyed uncommitted: the target keeps its bytes.
  if (std::optional<DrawingError> failure = SaveTo(*replacement)) return failure;
  try {
    replacement->Commit();
  } catch (const CException& e) {
    return DrawingError{DrawingError::writeFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::writeFailed, "out of memory while writing the file"};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::RefuseHeaderOnly() const {
  if (!m_headerOnly) return std::nullopt;
  // Writing it would drop every entity of the drawing.
  return DrawingError{DrawingError::writeFailed,
                      "only the header of this drawing was read; load it in full to save it"};
}

std::optional<DrawingError> DrawingSlot::SaveTo(CFile& file) {
  if (std::optional<DrawingError> refusal = RefuseHeaderOnly()) return refusal;
  g_pKiso = &kiso;
  try {
    CArchive ar(file, CArchive::store, CArchive::kDrawingBufferSize);
    kiso.Serialize(ar);
    entityList.Serialize(ar);
    blockList.Serialize(ar);
    if (!trailingBytes.empty()) ar.Write(trailingBytes.data(), trailingBytes.size());
    ar.Close();
  } catch (const CException& e) {
    return DrawingError{DrawingError::writeFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::writeFailed, "out of memory while writing the drawing"};
  }
  return std::nullopt;
}

}  // namespace jww
