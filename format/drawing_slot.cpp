/*
 * Fills a slot from a JWW file and writes it back, in full or by shortcuts that avoid building the
 * objects. A full load builds both lists; the quick loads read the header through an archive and
 * let ScanLists check the lists as raw bytes, falling back to a full load when it does not vouch
 * for them. LoadForRewrite reads the header alone and must come before SpliceInto, which checks
 * and copies the lists in one pass. Archive and file exceptions become a DrawingError or
 * SpliceResult; an empty optional means success. The header, scan and splice steps share m_block,
 * so each may overwrite its content.
 */
#include "format/drawing_slot.h"

#include <algorithm>
#include <cstring>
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
    // A short read marks the end. A tail of 5000 bytes takes reads of 4096 and 904; one of exactly
    // 4096 needs a second read, which delivers 0.
    if (delivered < sizeof chunk) return rest;
  }
}


// Runs `read`, which reads through `ar`. Memory that cannot be had anywhere in the reading
// (an object, a list's node, a string) fails this drawing only, like any other failure of the
// archive, at the position the archive had reached.
template <typename Read>
void ReadWithinMemory(CArchive& ar, Read read) {
  // Called only in the handlers, so GetPosition() gives the place where the memory ran out, not
  // where the reading began.
  const auto outOfMemory = [&ar] {
    return CMemoryException("out of memory while reading at byte " +
                            std::to_string(ar.GetPosition()));
  };
  try {
    read();
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  } catch (const std::length_error&) {
    // A string asked to grow past its maximum size throws length_error, not bad_alloc. The loads
    // catch only CException and bad_alloc, so it has to be converted here.
    throw outOfMemory();
  }
}

constexpr char kOutOfMemory[] = "out of memory while reading the drawing";

// Same wording as the CMemoryException of ReadAll, so block-wise and whole-file reading report
// this failure alike.
std::string NoMemoryToRead(const CFile& file) {
  return "no memory to read a file of " + std::to_string(file.GetLength()) + " bytes";
}

// Delivers the bytes of a block already read from `file`, then the file's own. What it reads
// from the file itself is kept in `spill`: a header longer than the block is rare, and its
// bytes are still wanted after it.
class BlockThenFile final : public CFile {
 public:
  // Holds only references and a view: the file, the block and the spill must outlive it, and the
  // block must not be resized meanwhile.
  BlockThenFile(CFile& file, std::string_view block, std::string& spill)
      : m_file(file), m_block(block), m_spill(spill) {}

  size_t Read(void* buffer, size_t count) override {
    char* const target = static_cast<char*>(buffer);
    // With 20 bytes left in the block and a request for 50, 20 come from the block and 30 from the
    // file; only those 30 go to the spill. At the end of a short file the extra read delivers 0
    // and the spill stays empty, which callers take to mean that the block holds all that was
    // read.
    const size_t fromBlock = std::min(count, m_block.size() - m_position);
    if (fromBlock > 0) std::memcpy(target, m_block.data() + m_position, fromBlock);
    m_position += fromBlock;
    if (fromBlock == count) return count;
    const size_t more = m_file.Read(target + fromBlock, count - fromBlock);
    m_spill.append(target + fromBlock, more);
    return fromBlock + more;
  }
  void Write(const void*, size_t) override {
    throw CNotSupportedException("write to a drawing being read");
  }
  // The length of the whole file, not of the block, because the archive uses it to refuse lengths
  // and counts that the rest of the file cannot hold.
  uint64_t GetLength() const override { return m_file.GetLength(); }
  // Leaves the file open: the callers go on reading it after the header.
  void Close() override {}
  const std::string& GetFilePath() const override { return m_file.GetFilePath(); }

 private:
  CFile& m_file;
  std::string_view m_block;
  std::string& m_spill;
  size_t m_position = 0;
};

}  // namespace

DrawingSlot::DrawingSlot() = default;

// Leaves kiso and m_block as they are; the next load writes over both. With both flags down from
// the start, a load that fails midway leaves a slot that is neither header-only nor spliceable.
void DrawingSlot::Clear() {
  entityList.DeleteAll();
  blockList.DeleteAll();
  trailingBytes.clear();
  m_headerOnly = false;
  m_canSplice = false;
  m_entityCount = 0;
  m_blockCount = 0;
  m_headerBytes.clear();
  m_fileBuffer = std::string();  // a full load wants the memory for its objects
}

// Must follow the header, whose version decides the layout of the records. The trailing bytes come
// last because ReadRest runs to the end of the file.
void DrawingSlot::LoadLists(CArchive& ar) {
  entityList.Serialize(ar);
  blockList.Serialize(ar);
  trailingBytes = ReadRest(ar);
  ar.Close();
}

std::optional<DrawingError> DrawingSlot::LoadFrom(CFile& file) {
  Clear();
  // The slot's header governs the entity records of this file.
  g_pKiso = &kiso;
  try {
    CArchive ar(file, CArchive::load, CArchive::kDrawingBufferSize);
    ar.SetObjectsOwnedOnce();
    ReadWithinMemory(ar, [&] {
      kiso.Serialize(ar);
      LoadLists(ar);
    });
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    // Catches what arises outside the try block of ReadWithinMemory, including a failure to
    // allocate its own message.
    return DrawingError{DrawingError::readFailed, kOutOfMemory};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::ReadHeaderBlock(CFile& file, uint64_t& headerEnd,
                                                         std::string& spill) {
  try {
    // Grows the window once; later drawings reuse it.
    if (m_block.size() < ScanStream::kBlockBytes) m_block.resize(ScanStream::kBlockBytes);
    m_blockBytes = file.Read(m_block.data(), m_block.size());
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::readFailed, NoMemoryToRead(file)};
  }
  BlockThenFile source(file, std::string_view(m_block.data(), m_blockBytes), spill);
  g_pKiso = &kiso;
  try {
    CArchive ar(source, CArchive::load, CArchive::kDrawingBufferSize);
    ReadWithinMemory(ar, [&] { kiso.Serialize(ar); });
    // The end of what the header used. The file itself may stand further on, after the block and
    // the spill, since the archive reads ahead.
    headerEnd = ar.GetPosition();
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::readFailed, kOutOfMemory};
  }
  return std::nullopt;
}

std::optional<DrawingError> DrawingSlot::LoadHeader(CFile& file) {
  Clear();
  uint64_t headerEnd = 0;
  std::string spill;
  if (std::optional<DrawingError> failure = ReadHeaderBlock(file, headerEnd, spill)) return failure;
  bool vouchedFor = false;
  {
    // What the block holds after the header, and what was read beyond the block.
    std::string joined;
    // Points into m_block or joined, so joined is declared before the stream and outlives it. The
    // enclosing braces free joined before a full load needs the memory.
    std::string_view rest;
    bool atEnd = false;
    if (spill.empty()) {
      rest = std::string_view(m_block.data(), m_blockBytes).substr(headerEnd);
      // A block that was not filled means the file has ended. For 1000 bytes read and a header of
      // 300, rest is the last 700 and no further read is needed.
      atEnd = m_blockBytes < m_block.size();
    } else {
      try {
        // The spill was read directly after the block, so the two joined are the file's first
        // bytes and headerEnd is a valid offset into them.
        joined.assign(m_block.data(), m_blockBytes);
        joined += spill;
      } catch (const std::bad_alloc&) {
        return DrawingError{DrawingError::readFailed, kOutOfMemory};
      }
      rest = std::string_view(joined).substr(headerEnd);
    }
    ScanStream stream(file, m_block, headerEnd, rest, atEnd);
    const ListScan scan = ScanLists(stream, kiso.m_nVersion);
    // Tested before the verdict: after a failed read the scan says nothing about the drawing, and
    // the error is returned without a second load.
    if (!stream.ReadError().empty()) {
      return DrawingError{DrawingError::readFailed, stream.ReadError()};
    }
    vouchedFor = scan.wouldLoad;
    m_entityCount = scan.entities;
    m_blockCount = scan.blocks;
  }
  if (vouchedFor) {
    m_headerOnly = true;
    return std::nullopt;
  }
  // Not vouched for: the full load decides, and words any failure.
  return LoadAgain(file);
}

std::optional<DrawingError> DrawingSlot::LoadAgain(CFile& file) {
  try {
    // The file stands somewhere past the header, and LoadFrom reads from the current position. A
    // file that cannot go back raises CNotSupportedException, reported as readFailed.
    file.SeekToBegin();
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  }
  return LoadFrom(file);
}

std::string DrawingSlot::StoredHeader() {
  MemoryFile stored;
  CArchive ar(stored, CArchive::store, CArchive::kDrawingBufferSize);
  kiso.Serialize(ar);
  // Closed before the bytes are taken, so that what the archive still buffers reaches the memory
  // file.
  ar.Close();
  return stored.ReleaseBytes();
}

std::optional<DrawingError> DrawingSlot::LoadForRewrite(CFile& file) {
  Clear();
  uint64_t headerEnd = 0;
  std::string spill;
  if (std::optional<DrawingError> failure = ReadHeaderBlock(file, headerEnd, spill)) return failure;
  // A header longer than a block is left to the full load.
  bool spliceable = spill.empty() && headerEnd <= m_blockBytes;
  if (spliceable) {
    try {
      // Trial save of the header just read. A header of 300 bytes that would be stored as 304, or
      // with one byte changed, rules out the splice; comparing sizes first keeps memcmp inside
      // both buffers.
      std::string stored = StoredHeader();
      // A save would write this header otherwise.
      spliceable = stored.size() == headerEnd &&
                   std::memcmp(stored.data(), m_block.data(), stored.size()) == 0;
      if (spliceable) m_headerBytes = std::move(stored);
    } catch (const CException&) {
      // Not reported as an error: it only rules out the shortcut, and the full load decides.
      spliceable = false;
    } catch (const std::bad_alloc&) {
      spliceable = false;
    }
  }
  if (!spliceable) return LoadAgain(file);
  // SaveTo must refuse from here on, as the lists are empty. They have not been scanned either, so
  // EntityCount() and BlockCount() give 0.
  m_headerOnly = true;
  m_canSplice = true;
  return std::nullopt;
}

DrawingSlot::SpliceResult DrawingSlot::SpliceInto(CFile& source, CFile& target) {
  SpliceResult result;
  const auto fail = [&result](SpliceResult::Kind kind, std::string message) {
    result.kind = kind;
    result.message = std::move(message);
    return result;
  };
  if (!m_canSplice) return fail(SpliceResult::notVouched, std::string());

  size_t got = 0;
  try {
    source.SeekToBegin();
    got = source.Read(m_block.data(), m_block.size());
  } catch (const CException& e) {
    return fail(SpliceResult::readFailed, e.what());
  } catch (const std::bad_alloc&) {
    return fail(SpliceResult::readFailed, kOutOfMemory);
  }
  const size_t headerEnd = m_headerBytes.size();
  // m_headerBytes is the header as first read, without later memo changes, so a mismatch means the
  // source is no longer the file that was examined.
  if (got < headerEnd || std::memcmp(m_block.data(), m_headerBytes.data(), headerEnd) != 0) {
    return fail(SpliceResult::notVouched, std::string());
  }

  std::string writeError;
  try {
    // May differ in length from the old header. If that had 500 bytes and this has 520, the target
    // gets these 520 and then the source from byte 500 on.
    const std::string header = StoredHeader();
    target.Write(header.data(), header.size());
  } catch (const CException& e) {
    writeError = e.what();
  } catch (const std::bad_alloc&) {
    writeError = "out of memory while writing the drawing";
  }
  bool vouchedFor = false;
  std::string readError;
  {
    // After a failed write the lists are still checked: whether the drawing loads decides
    // how the failure is told.
    ScanStream stream(source, m_block, headerEnd,
                      std::string_view(m_block.data(), got).substr(headerEnd),
                      got < m_block.size(), writeError.empty() ? &target : nullptr);
    const ListScan scan = ScanLists(stream, kiso.m_nVersion);
    // Stricter than LoadHeader: lists that load but would be saved in another form cannot be
    // copied byte for byte.
    vouchedFor = scan.wouldLoad && scan.savedAsIs;
    // Whatever follows the lists is carried over as it is.
    if (vouchedFor) stream.ReadToEnd();
    // Fetched after ReadToEnd, which can fail as well.
    readError = stream.ReadError();
    if (writeError.empty()) writeError = stream.CopyError();
  }
  // The order follows a load and then a save: a read failure comes first, then doubt about the
  // lists, and a write failure counts only for a drawing that loads. A full disk met with
  // unvouched lists therefore gives notVouched.
  if (!readError.empty()) return fail(SpliceResult::readFailed, readError);
  if (!vouchedFor) return fail(SpliceResult::notVouched, std::string());
  if (!writeError.empty()) return fail(SpliceResult::writeFailed, writeError);
  result.kind = SpliceResult::written;
  return result;
}

std::optional<DrawingError> DrawingSlot::LoadHeaderFrom(CFile& file) {
  // Taken out before Clear, which would release the buffer that ReadAll is to reuse.
  std::string fileBytes = std::move(m_fileBuffer);
  Clear();
  try {
    ReadAll(file, fileBytes);
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  }

  MemoryFile bytes(file.GetFilePath(), std::move(fileBytes));
  // Hands the buffer back to the slot on every return below, failures included. Declared after
  // bytes, it is destroyed first, while bytes still exists.
  struct KeepBuffer {
    MemoryFile& bytes;
    std::string& buffer;
    ~KeepBuffer() { buffer = bytes.ReleaseBytes(); }
  } keepBuffer{bytes, m_fileBuffer};

  g_pKiso = &kiso;
  try {
    CArchive ar(bytes, CArchive::load, CArchive::kDrawingBufferSize);
    ar.SetObjectsOwnedOnce();
    bool vouchedFor = false;
    ReadWithinMemory(ar, [&] {
      kiso.Serialize(ar);
      // Scans the bytes directly, not through the archive, which stays at the end of the header;
      // LoadLists can therefore continue from there without rereading.
      const ListScan scan = ScanLists(bytes.Bytes(), ar.GetPosition(), kiso.m_nVersion);
      vouchedFor = scan.wouldLoad;
      m_entityCount = scan.entities;
      m_blockCount = scan.blocks;
      // Not vouched for: the full load decides, and words any failure.
      if (!vouchedFor) LoadLists(ar);
    });
    // Reached only when nothing was thrown; after a failure the flag stays false, as Clear left
    // it.
    m_headerOnly = vouchedFor;
  } catch (const CException& e) {
    return DrawingError{DrawingError::readFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::readFailed, kOutOfMemory};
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
  // Refused before the file is touched.
  if (std::optional<DrawingError> refusal = RefuseHeaderOnly()) return refusal;
  g_pKiso = &kiso;
  try {
    CArchive ar(file, CArchive::store, CArchive::kDrawingBufferSize);
    ar.SetObjectsOwnedOnce();
    kiso.Serialize(ar);
    entityList.Serialize(ar);
    blockList.Serialize(ar);
    if (!trailingBytes.empty()) ar.Write(trailingBytes.data(), trailingBytes.size());
    // Closed inside the try, so that a failure to write the last buffered bytes is returned as
    // writeFailed.
    ar.Close();
  } catch (const CException& e) {
    return DrawingError{DrawingError::writeFailed, e.what()};
  } catch (const std::bad_alloc&) {
    return DrawingError{DrawingError::writeFailed, "out of memory while writing the drawing"};
  }
  return std::nullopt;
}

}  // namespace jww
