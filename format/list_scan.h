// A quick proof that a drawing's entity and block-definition lists would load, for adding
// drawings to the memo table: the records are walked in place over the file's bytes, with no
// object built and no string copied, so a folder of drawings is checked at close to the speed
// of reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_buffer.h"
#include "format/class_registry.h"
#include "format/file.h"

namespace jww {

// True only when loading the entity list and then the block-definition list that begin at
// `offset` of `file` would succeed, for a drawing whose header has version `version`.
//
// False when that load would fail, and also when the walk meets a form that it leaves to the
// full load: text stored as 16-bit units, a drawing header as a list element, a class tag
// whose schema a class does not accept, more classes than the walk keeps, and so on. A false
// answer proves nothing; the caller then loads in full, which decides and words the failure.
bool ListsWouldLoad(std::string_view file, uint64_t offset, uint32_t version,
                    const ClassRegistry& registry = ClassRegistry::Jww());

// What a walk over the lists found.
struct ListScan {
  bool wouldLoad = false;
  // Every count, string prefix and object tag of the lists is in the form a save writes, and
  // no class is declared twice: a load and a save give these bytes back unchanged.
  bool savedAsIs = false;
  uint64_t entities = 0;  // elements of the entity list
  uint64_t blocks = 0;    // elements of the block-definition list
};

// The bytes of an open file, taken in large blocks for a walk over its lists, so that a
// drawing of any size is checked in a fixed amount of memory. Each block can be handed on to
// another file as it is read: a drawing rewritten with only its header changed is copied
// that way while its lists are checked.
class ScanStream {
 public:
  // Small enough that a block is still in the processor's cache when the walk goes over it
  // right after the read has copied it there.
  static constexpr size_t kBlockBytes = size_t{256} << 10;

  // `buffer` becomes the window over the file (its memory is used again by the caller).
  // `alreadyRead` are the bytes of the file from `offset` on that were read before (the end
  // of the block the header was read from); they are handed on first.
  // `atEnd`: the file is known to end after them.
  ScanStream(CFile& file, ByteBuffer& buffer, uint64_t offset, std::string_view alreadyRead,
             bool atEnd, CFile* copyTo = nullptr);

  // The bytes in the window.
  const char* Begin() const { return m_buffer.data(); }
  const char* End() const { return m_end; }
  // Keeps the bytes from `from` to the window's end and reads more after them until at least
  // `needed` bytes follow `from` or the file ends. Returns false when they do not, also after
  // a read failure (see ReadError()).
  bool Fill(const char* from, size_t needed);
  // Bytes of the file after the window, by the length the file had when it was opened.
  uint64_t BytesAfterWindow() const;
  // Reads (and hands on) the rest of the file.
  bool ReadToEnd();

  // Why a read of the file failed; empty when none did.
  const std::string& ReadError() const { return m_readError; }
  // Why handing the bytes on failed; the walk goes on without it. Empty when it did not.
  const std::string& CopyError() const { return m_copyError; }
  bool CopyFailedForMemory() const { return m_copyOutOfMemory; }

 private:
  void HandOn(const char* bytes, size_t count);

  CFile& m_file;
  ByteBuffer& m_buffer;
  CFile* m_copyTo;
  const uint64_t m_length;
  char* m_end;
  uint64_t m_windowEndOffset;  // file offset of m_end
  bool m_atEnd;
  std::string m_readError;
  std::string m_copyError;
  bool m_copyOutOfMemory = false;
};

// The same over a file held whole in memory.
ListScan ScanLists(std::string_view file, uint64_t offset, uint32_t version,
                   const ClassRegistry& registry = ClassRegistry::Jww());

// Walks the lists over `stream`, whose window begins at the entity list.
ListScan ScanLists(ScanStream& stream, uint32_t version,
                   const ClassRegistry& registry = ClassRegistry::Jww());

}  // namespace jww
