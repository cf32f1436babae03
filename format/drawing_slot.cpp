#include "format/drawing_slot.h"

#include <memory>

#include "format/archive.h"
#include "format/exceptions.h"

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

}  // namespace

DrawingSlot::DrawingSlot() = default;

void DrawingSlot::Clear() {
  entityList.DeleteAll();
  blockList.DeleteAll();
  trailingBytes.clear();
}

std::optional<DrawingError> DrawingSlot::Load(const std::string& path, FileServices& files) {
  Clear();
  std::unique_ptr<CFile> file;
  try {
    file = files.OpenForReading(path);
  } catch (const CException& e) {
    return DrawingError{DrawingError::openFailed, e.what()};
  }
  std::optional<DrawingError> result = LoadFrom(*file);
  try {
    file->Close();
  } catch (const CException&) {
    // Everything was read already; a file opened for reading has nothing left to lose.
  }
  return result;
}

std::optional<DrawingError> DrawingSlot::LoadFrom(CFile& file) {
  Clear();
  // The slot's header governs the entity records of this file.
  g_pKiso = &kiso;
  try {
    CArchive ar(file, CArchive::load, CArchive::kDrawingBufferSize);
    kiso.Serialize(ar);
    entityList.Serialize(ar);
    blockList.Serialize(ar);
    trailingBytes = ReadRest(ar);
    ar.Close();
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::Save(const std::string& path, FileServices& files) {
  std::unique_ptr<ReplacementFile> replacement;
  try {
    replacement = files.CreateReplacement(path);
  } catch (const CException& e) {
    return DrawingError{DrawingError::openFailed, e.what()};
  }
  // On any failure the replacement is destroyed uncommitted: the target keeps its bytes.
  if (std::optional<DrawingError> failure = SaveTo(*replacement)) return failure;
  try {
    replacement->Commit();
  } catch (const CException& e) {
    return DrawingError{DrawingError::writeFailed, e.what()};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::SaveTo(CFile& file) {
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
  }
  return std::nullopt;
}

}  // namespace jww
