// The drawing slot: one whole JWW drawing in memory (header, entity list, block-definition
// list and any bytes that followed the list in its file), filled from a file and written back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/byte_buffer.h"
#include "format/file.h"
#include "format/kiso.h"
#include "format/object_list.h"

namespace jww {

class CArchive;

// Why a drawing could not be read or written, in one line without the file name,
// e.g. "unexpected end of file at byte 4137".
struct DrawingError {
  enum Kind {
    openFailed,    // the file could not be opened (load) or created (save): told by the
                   // caller, which opens files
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

  // Replaces the drawing in the slot by the one read from an open file (the whole file is one
  // archive). The previous drawing's objects are destroyed first. On failure the entities and
  // block definitions read completely stay in their lists and the header holds what was read.
  std::optional<DrawingError> LoadFrom(CFile& file);

  // Decides, as LoadFrom would, whether the drawing in `file` loads, but keeps only its header
  // (the memo) when it does: the lists are checked in place over the file's bytes, read in
  // blocks, which is many times faster than building their objects and takes a few megabytes
  // for a drawing of any size. Drawings that the quick check cannot vouch for are loaded in
  // full (the file read again from its beginning), so the answer and the failure's message are
  // LoadFrom's. Until the next load the slot then holds no complete drawing and refuses to be
  // saved.
  std::optional<DrawingError> LoadHeader(CFile& file);
  // The same over the whole file read into memory at once.
  std::optional<DrawingError> LoadHeaderFrom(CFile& file);
  // True while the slot holds only the header read by LoadHeader.
  bool HoldsHeaderOnly() const { return m_headerOnly; }
  // The elements of the two lists: counted by the check when only the header is held.
  uint64_t EntityCount() const { return m_headerOnly ? m_entityCount : entityList.GetCount(); }
  uint64_t BlockCount() const { return m_headerOnly ? m_blockCount : blockList.GetCount(); }

  // Reads the drawing in `file` for a rewrite of its header (its memo). When a save would write
  // the header read back exactly as it stands in the file, only the header is read and
  // CanSplice() is true: SpliceInto then writes the new file. Otherwise (and for every failure)
  // this is LoadFrom, from the file's beginning.
  std::optional<DrawingError> LoadForRewrite(CFile& file);
  bool CanSplice() const { return m_canSplice; }

  // What a rewrite by splicing came to.
  struct SpliceResult {
    enum Kind {
      written,     // `target` holds the new drawing
      notVouched,  // the check cannot vouch that a load and a save give these bytes: `target`
                   // holds nothing of use; LoadFrom and SaveTo decide
      readFailed,  // reading the drawing failed, as its load would
      writeFailed, // writing `target` failed; the lists were checked all the same
    };
    Kind kind = notVouched;
    std::string message;
  };
  // After LoadForRewrite with CanSplice(): writes into `target` the header in the slot (with
  // whatever memo it holds now) followed by the bytes of `source` after its header, read from
  // its beginning again, while the lists are checked over those same bytes in large blocks; the
  // drawing is never held whole in memory. The bytes are those a LoadFrom and a SaveTo would
  // write: `written` only when the file still begins with the header read and its lists load
  // and are stored in the form a save writes them in.
  SpliceResult SpliceInto(CFile& source, CFile& target);

  // Writes the drawing into an open file. Running out of memory is a writeFailed like any
  // other failure.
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
  // LoadFrom from the file's beginning again, after a quick look could not vouch for it.
  std::optional<DrawingError> LoadAgain(CFile& file);
  // The failure of a save while only the header is in the slot.
  std::optional<DrawingError> RefuseHeaderOnly() const;

  // The header read into the slot and the bytes after it, from an open file, in blocks.
  std::optional<DrawingError> ReadHeaderBlock(CFile& file, uint64_t& headerEnd,
                                              std::string& spill);
  // The header in the slot as a save writes it.
  std::string StoredHeader();

  bool m_headerOnly = false;
  bool m_canSplice = false;
  uint64_t m_entityCount = 0;
  uint64_t m_blockCount = 0;
  uint64_t m_blockBytes = 0;  // bytes of the file in m_block
  // The header's bytes as the file held them, for a splice.
  std::string m_headerBytes;
  // The bytes of the file read last by LoadHeaderFrom: kept for their buffer, used again.
  std::string m_fileBuffer;
  // The window over a file read in blocks; kept from one drawing to the next.
  ByteBuffer m_block;
};

}  // namespace jww
