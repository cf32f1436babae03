// The drawing slot: one whole JWW drawing in memory (header, entity list, block-definition
// list and any bytes that followed the list in its file), filled from a file and written back.
#pragma once

#include <optional>
#include <string>

#include "format/file.h"
#include "format/file_services.h"
#include "format/kiso.h"
#include "format/object_list.h"

namespace jww {

class CArchive;

// Why a drawing could not be read or written, in one line without the file name,
// e.g. "unexpected end of file at byte 4137".
struct DrawingError {
  enum Kind {
    openFailed,    // the file could not be opened (load) or created (save)
    readFailed,    // the archive or the file failed while reading
    writeFailed,   // the archive or the file failed while writing, or the replace failed
  };
  Kind kind;
  std::string message;
};

class DrawingSlot {
 public:
  DrawingSlot();
  DrawingSlot(const DrawingSlot&) = delete;
  DrawingSlot& operator=(const DrawingSlot&) = delete;

  // Replaces the drawing in the slot by the one in the file at `path`. The previous drawing's
  // objects are destroyed first. On failure the entities and block definitions read
  // completely stay in their lists and the header holds what was read of it.
  std::optional<DrawingError> Load(const std::string& path, FileServices& files);
  // Reads a drawing from an open file (the whole file is one archive).
  std::optional<DrawingError> LoadFrom(CFile& file);

  // Decides, as Load would, whether the drawing at `path` loads, but keeps only its header
  // (the memo) when it does: the lists are checked in place over the file's bytes, which is
  // many times faster than building their objects. Drawings that the quick check cannot
  // vouch for are loaded in full, so the answer and the failure's message are Load's.
  // Until the next Load, the slot then holds no complete drawing and refuses to be saved.
  std::optional<DrawingError> LoadHeader(const std::string& path, FileServices& files);
  // The same from an open file.
  std::optional<DrawingError> LoadHeaderFrom(CFile& file);
  // True while the slot holds only the header read by LoadHeader.
  bool HoldsHeaderOnly() const { return m_headerOnly; }

  // Writes the drawing to `path` through a replacement file: the target keeps its old bytes
  // unless every byte was written, flushed and the replacement renamed over it. `options`
  // says whether the target must still be the file that was read, and whether it is written
  // in place. Running out of memory is a writeFailed like any other failure.
  std::optional<DrawingError> Save(const std::string& path, FileServices& files,
                                   const ReplaceOptions& options = {});
  // Writes the drawing into an open file.
  std::optional<DrawingError> SaveTo(CFile& file);

  CKiso kiso;
  CObList entityList;
  CObList blockList;
  // Bytes that followed the block-definition list in the file read last; written back
  // unchanged after the list.
  std::string trailingBytes;

 private:
  void Clear();
  // The lists and the bytes after them, read from an archive positioned after the header.
  void LoadLists(CArchive& ar);
  // The failure of a save while only the header is in the slot.
  std::optional<DrawingError> RefuseHeaderOnly() const;

  bool m_headerOnly = false;
  // The bytes of the file read last by LoadHeader: kept for their buffer, used again.
  std::string m_fileBuffer;
};

}  // namespace jww
