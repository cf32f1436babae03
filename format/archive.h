// CArchive: reads or writes the items of one JWW file (scalars, strings, counts and tagged
// object references) through a fixed-size transfer buffer, and numbers the classes and
// objects of the file in the order they appear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive_string.h"
#include "format/byte_coding.h"
#include "format/class_registry.h"
#include "format/exceptions.h"
#include "format/file.h"
#include "format/identity_number_map.h"
#include "format/object.h"

namespace jww {

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  static constexpr size_t kDrawingBufferSize = 4096;
  // Numbers from here on are refused: the tag forms cannot carry them.
  static constexpr uint32_t kMaxNumber = 0x3FFFFFFE;
  // How deep object records may nest inside object records (block definitions inside block
  // definitions); deeper files are refused before the stack could run out.
  static constexpr int kMaxObjectNesting = 64;

  CArchive(CFile& file, Mode mode, size_t bufferSize = kDrawingBufferSize,
           const ClassRegistry& registry = ClassRegistry::Jww());
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Destroying a storing archive without Close() abandons the buffered bytes.
  ~CArchive();

  bool IsLoading() const { return m_mode == load; }
  bool IsStoring() const { return m_mode == store; }
  const std::string& GetFilePath() const { return m_file.GetFilePath(); }
  // Bytes read or written so far: the file offset of the next item.
  uint64_t GetPosition() const {
    return m_bufferStartOffset + static_cast<uint64_t>(m_cursor - m_buffer.data());
  }

  // Storing: writes the buffered bytes to the file. Loading: nothing to do.
  void Close();

  // For a whole drawing, whose lists own each of their objects once: an object's number is
  // counted but not kept, so that neither a load nor a save holds an entry per object (a
  // million of them in a large drawing). A reference to an object read earlier is refused as
  // a list refuses it; the bytes read and written are the same.
  void SetObjectsOwnedOnce() { m_objectsOwnedOnce = true; }

  // Scalars, little-endian at their natural width.
  void WriteByte(uint8_t value) {
    WriteScalar<1>([value](char* p) { *p = static_cast<char>(value); });
  }
  void WriteWord(uint16_t value) {
    WriteScalar<2>([value](char* p) { coding::EncodeFixed16(p, value); });
  }
  void WriteDWord(uint32_t value) {
    WriteScalar<4>([value](char* p) { coding::EncodeFixed32(p, value); });
  }
  void WriteLong(int32_t value) { WriteDWord(static_cast<uint32_t>(value)); }
  void WriteDouble(double value) {
    WriteScalar<8>([value](char* p) { coding::EncodeDouble(p, value); });
  }
  void WriteTime(uint32_t secondsSince1970) { WriteDWord(secondsSince1970); }

  uint8_t ReadByte() { return static_cast<uint8_t>(*ReadScalar<1>()); }
  uint16_t ReadWord() { return coding::DecodeFixed16(ReadScalar<2>()); }
  uint32_t ReadDWord() { return coding::DecodeFixed32(ReadScalar<4>()); }
  int32_t ReadLong() { return static_cast<int32_t>(ReadDWord()); }
  double ReadDouble() { return coding::DecodeDouble(ReadScalar<8>()); }
  uint32_t ReadTime() { return ReadDWord(); }

  // One member in the archive's direction: read into it when loading, written from it when
  // storing. Lets a Serialize operation list its record once for both directions.
  void Transfer(uint8_t& value) { IsLoading() ? void(value = ReadByte()) : WriteByte(value); }
  void Transfer(uint16_t& value) { IsLoading() ? void(value = ReadWord()) : WriteWord(value); }
  void Transfer(uint32_t& value) { IsLoading() ? void(value = ReadDWord()) : WriteDWord(value); }
  void Transfer(double& value) { IsLoading() ? void(value = ReadDouble()) : WriteDouble(value); }
  void Transfer(ArchiveString& value) { IsLoading() ? ReadString(value) : WriteString(value); }

  // Strings: the shortest length prefix, then the bytes. Text held as 16-bit units is written
  // after the marker FF FE FF, with the same shortest prefix counting units, then the units
  // (UTF-16LE). Reading accepts both forms; marked text that Shift_JIS holds exactly becomes
  // Shift_JIS, any other keeps its units.
  void WriteString(const ArchiveString& text);
  ArchiveString ReadString();
  // ReadString into `value`, whose buffer is used again when the text fits into it.
  void ReadString(ArchiveString& value);

  // Raw bytes without a prefix. Read returns fewer than `count` only at the end of the file.
  void Write(const void* data, size_t count);
  size_t Read(void* data, size_t count);

  // Element counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD.
  void WriteCount(size_t count);
  // `minBytesPerElement` lets the caller refuse a count that the rest of the file cannot hold
  // before anything is allocated for it (an end-of-file failure).
  size_t ReadCount(size_t minBytesPerElement = 0);

  // Writes an object reference: null, a back-reference, or the class tag and the record.
  void WriteObject(const CObject* object);

  // What ReadObject found: a new object (owned by the caller), an object read earlier in this
  // archive (not owned), or null.
  struct ReadResult {
    std::unique_ptr<CObject> created;
    CObject* earlier = nullptr;
    CObject* get() const { return created ? created.get() : earlier; }
  };
  ReadResult ReadObject();

  // The schema number of the object whose record is being read; 0xFFFFFFFF outside a record.
  uint32_t GetObjectSchema() const { return m_currentObjectSchema; }
  // Bytes between the current position and the end of a file being read.
  uint64_t GetRemainingBytes() const;

 private:
  friend struct ArchiveTestAccess;  // lets tests start the numbering near its limit

  // The fast paths only copy within the buffer. A loading archive's write end and a storing
  // archive's read end sit at the buffer's start, so a call in the wrong direction always
  // falls through to the slow path, which refuses it.
  template <size_t N, typename Encode>
  void WriteScalar(Encode encode) {
    if (m_writeEnd - m_cursor < static_cast<std::ptrdiff_t>(N)) FlushBuffer();
    encode(m_cursor);
    m_cursor += N;
  }

  template <size_t N>
  const char* ReadScalar() {
    if (m_readEnd - m_cursor < static_cast<std::ptrdiff_t>(N)) FillBuffer(N);
    const char* item = m_cursor;
    m_cursor += N;
    return item;
  }

  // Storing: writes the buffered bytes to the file and empties the buffer.
  void FlushBuffer();
  // Loading: makes at least `needed` bytes available at m_cursor or raises the end-of-file
  // failure at the current position.
  void FillBuffer(size_t needed);
  size_t BufferedForReading() const { return static_cast<size_t>(m_readEnd - m_cursor); }

  [[noreturn]] void ThrowEndOfFile(uint64_t itemOffset, std::string_view what) const;
  [[noreturn]] void Throw(CArchiveException::Cause cause, uint64_t itemOffset,
                          std::string_view what) const;

  // Raises badIndex unless `count` more numbers stay below kMaxNumber.
  void CheckNumbersLeft(uint32_t count, uint64_t itemOffset) const;
  uint32_t TakeNextNumber(uint64_t itemOffset);
  void WriteNewClass(const CRuntimeClass& cls, uint64_t itemOffset);
  // A number in its tag form: the short WORD (shortFlag OR number) below 0x7FFF, else the
  // WORD 0x7FFF and the DWORD (longFlag OR number).
  void WriteNumberTag(uint32_t number, uint16_t shortFlag, uint32_t longFlag);
  const CRuntimeClass& ReadNewClass(uint64_t itemOffset, uint32_t& schemaInFile);
  // The shortest prefix for a string of `length` bytes or units.
  void WriteStringLength(uint64_t length);
  ArchiveString ReadMarkedString(uint64_t itemOffset);
  std::string ReadStringBytes(uint64_t length, uint64_t itemOffset);

  // Loading side: what each number stands for. One entry per object of the file, so it is
  // kept to two words: a class number's entry holds its class and the schema it has in this
  // file, an object number's entry its object.
  class LoadedEntry {
   public:
    LoadedEntry() = default;
    static LoadedEntry ForClass(const CRuntimeClass& cls, uint32_t schema) {
      LoadedEntry entry;
      entry.m_cls = &cls;
      entry.m_schema = schema;
      return entry;
    }
    static LoadedEntry ForObject(CObject* object) {
      LoadedEntry entry;
      entry.m_object = object;
      return entry;
    }
    const CRuntimeClass* Class() const { return m_cls; }  // null for an object number
    CObject* Object() const { return m_cls == nullptr ? m_object : nullptr; }
    uint32_t Schema() const { return m_schema; }  // of a class number only

   private:
    const CRuntimeClass* m_cls = nullptr;
    union {
      CObject* m_object = nullptr;
      uint32_t m_schema;
    };
  };
  static_assert(sizeof(LoadedEntry) == 2 * sizeof(void*));

  // Gives the next number to a class or object just read.
  void AddLoadedEntry(const LoadedEntry& entry, uint64_t itemOffset);
  // The entry of a number below m_nextNumber; null for an object's number when objects are
  // owned once.
  const LoadedEntry* LoadedEntryOf(uint32_t number) const;

  CFile& m_file;
  Mode m_mode;
  const ClassRegistry& m_registry;
  std::vector<char> m_buffer;
  char* m_cursor;
  char* m_readEnd;   // loading: end of the bytes read into the buffer; storing: buffer start
  char* m_writeEnd;  // storing: end of the buffer; loading: buffer start
  uint64_t m_bufferStartOffset = 0;  // file offset of m_buffer[0]
  uint64_t m_fileLength = 0;         // loading only

  uint32_t m_nextNumber = 1;
  IdentityNumberMap m_storedNumbers;         // class record or object -> number
  std::vector<LoadedEntry> m_loadedEntries;  // index = number; [0] is null
  // With objects owned once: the class numbers only, in ascending order, with their entries.
  std::vector<std::pair<uint32_t, LoadedEntry>> m_loadedClasses;
  uint32_t m_currentObjectSchema = 0xFFFFFFFFu;
  int m_objectNesting = 0;
  bool m_objectsOwnedOnce = false;
};

}  // namespace jww
