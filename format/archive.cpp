/*
 * Stores and loads scalars, strings, counts and graphs of objects through one buffer over a file.
 * m_cursor walks the buffer in both directions of use, and m_bufferStartOffset moves on whenever
 * the buffer is emptied or shifted, so that positions in messages stay true. Classes and objects
 * draw their numbers from one sequence, m_nextNumber, and a later mention is stored as a number
 * alone. The writer and the reader must therefore hand out numbers in the same order: a new class
 * first, then its object, then whatever that object's Serialize stores or loads. A storing archive
 * has to be closed to get its last bytes into the file.
 */
#include "format/archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "format/archive_forms.h"
#include "platform/text_encoding.h"

namespace jww {

using namespace forms;

namespace {

// The widest scalar must always fit into the buffer after one flush or refill.
constexpr size_t kMinBufferSize = 8;

// Loading: expected bytes of record per object, used only to size the number table up front.
constexpr uint64_t kTypicalObjectBytes = 64;
// Limits what a huge file can make the table reserve. A file of 6400 bytes reserves 6400 / 64 + 1
// = 101 entries; past the limit the table grows as objects arrive.
constexpr size_t kMaxReservedEntries = size_t{1} << 20;

// A class name from a file, quoted so that any byte in it keeps the message on one line.
std::string QuoteName(std::string_view name) {
  // Quotes and backslashes are escaped along with the unprintable bytes, so the result can be read
  // back without doubt: the byte 0x83 becomes \x83 and a quote inside the name becomes \x22.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0F];
    }
  }
  quoted += '"';
  return quoted;
}

std::string AtByte(std::string_view what, uint64_t offset) {
  std::string message(what);
  message += " at byte ";
  message += std::to_string(offset);
  return message;
}

}  // namespace

CArchive::CArchive(CFile& file, Mode mode, size_t bufferSize, const ClassRegistry& registry)
    : m_file(file),
      m_mode(mode),
      m_registry(registry),
      m_buffer(std::max(bufferSize, kMinBufferSize)) {
  m_cursor = m_buffer.data();
  m_readEnd = m_buffer.data();
  // A storing archive may fill the whole buffer. A loading one starts with an empty read range, so
  // its first read goes to the file.
  m_writeEnd = mode == store ? m_buffer.data() + m_buffer.size() : m_buffer.data();
  // The length is taken once, here. The later checks of counts and string lengths measure against
  // this value, even if the file changes meanwhile.
  if (mode == load) m_fileLength = file.GetLength();
}

CArchive::~CArchive() = default;

// Flushes but leaves the file itself open. The destructor does not flush, so bytes still in the
// buffer are lost without this call.
void CArchive::Close() {
  if (IsStoring()) FlushBuffer();
}

uint64_t CArchive::GetRemainingBytes() const {
  if (!IsLoading()) return 0;
  const uint64_t position = GetPosition();
  // A position past the length taken at the start gives 0 instead of wrapping round to a huge
  // number.
  return position < m_fileLength ? m_fileLength - position : 0;
}

// ---- Buffer ----

void CArchive::FlushBuffer() {
  if (!IsStoring()) Throw(CArchiveException::readOnly, GetPosition(), "write to a loading archive");
  const size_t pending = static_cast<size_t>(m_cursor - m_buffer.data());
  // The offset and the cursor move after the write, so a write that throws leaves both as they
  // were.
  if (pending > 0) m_file.Write(m_buffer.data(), pending);
  m_bufferStartOffset += pending;
  m_cursor = m_buffer.data();
}

// Makes at least `needed` bytes available in one piece from m_cursor. `needed` must not exceed the
// buffer size: with a full buffer the file would be asked for 0 bytes, which counts as the end of
// the file. kMinBufferSize ensures this for scalars.
void CArchive::FillBuffer(size_t needed) {
  if (!IsLoading())
    Throw(CArchiveException::writeOnly, GetPosition(), "read from a storing archive");
  const uint64_t itemOffset = GetPosition();
  char* const start = m_buffer.data();
  size_t available = BufferedForReading();
  // The unread tail moves to the front, so that an item across the buffer's end becomes
  // contiguous: with 3 bytes left of a 4-byte value, those 3 are kept and the rest is read behind
  // them. The offset grows by the distance moved, which leaves the position unchanged.
  if (m_cursor != start) {
    std::memmove(start, m_cursor, available);
    m_bufferStartOffset += static_cast<uint64_t>(m_cursor - start);
    m_cursor = start;
    m_readEnd = start + available;
  }
  // A read may deliver less than asked, hence the loop; a delivery of 0 means the end of the file.
  while (available < needed) {
    const size_t delivered = m_file.Read(m_readEnd, m_buffer.size() - available);
    if (delivered == 0) ThrowEndOfFile(itemOffset, "unexpected end of file");
    available += delivered;
    m_readEnd += delivered;
  }
}

void CArchive::Write(const void* data, size_t count) {
  if (!IsStoring()) Throw(CArchiveException::readOnly, GetPosition(), "write to a loading archive");
  const char* source = static_cast<const char*>(data);
  // Pending bytes go out first, which keeps the file in order even when the new data bypasses the
  // buffer. With 4000 of 4096 bytes in use, a write of 200 flushes the 4000 and is then buffered,
  // while a write of 5000 flushes them and goes straight to the file.
  if (count > static_cast<size_t>(m_writeEnd - m_cursor)) {
    FlushBuffer();
    if (count >= m_buffer.size()) {
      // Too big to gain anything from the buffer: straight to the file.
      m_file.Write(source, count);
      m_bufferStartOffset += count;
      return;
    }
  }
  if (count > 0) std::memcpy(m_cursor, source, count);
  m_cursor += count;
}

// Returns the number of bytes delivered and does not throw at the end of the file, so callers must
// compare the result with what they asked for.
size_t CArchive::Read(void* data, size_t count) {
  if (!IsLoading())
    Throw(CArchiveException::writeOnly, GetPosition(), "read from a storing archive");
  char* target = static_cast<char*>(data);
  size_t done = std::min(count, BufferedForReading());
  if (done > 0) std::memcpy(target, m_cursor, done);
  m_cursor += done;
  while (done < count) {
    // The buffer is used up here.
    const size_t rest = count - done;
    if (rest >= m_buffer.size()) {
      const size_t delivered = m_file.Read(target + done, rest);
      if (delivered == 0) break;
      // These bytes never pass through the buffer. The cursor stays at its used-up end, and
      // raising the offset alone advances the position.
      m_bufferStartOffset += delivered;
      done += delivered;
    } else {
      // The used bytes are added to the offset before the cursor goes back to the start, so the
      // position is right even if the file delivers nothing more.
      m_bufferStartOffset += static_cast<uint64_t>(m_cursor - m_buffer.data());
      m_cursor = m_buffer.data();
      m_readEnd = m_buffer.data();
      const size_t delivered = m_file.Read(m_buffer.data(), m_buffer.size());
      if (delivered == 0) break;
      m_readEnd += delivered;
      const size_t taken = std::min(rest, delivered);
      std::memcpy(target + done, m_cursor, taken);
      m_cursor += taken;
      done += taken;
    }
  }
  return done;
}

// ---- Failures ----

void CArchive::ThrowEndOfFile(uint64_t itemOffset, std::string_view what) const {
  throw CArchiveException(CArchiveException::endOfFile, std::string(), itemOffset,
                          AtByte(what, itemOffset));
}

void CArchive::Throw(CArchiveException::Cause cause, uint64_t itemOffset,
                     std::string_view what) const {
  throw CArchiveException(cause, GetFilePath(), itemOffset, AtByte(what, itemOffset));
}

// ---- Strings ----

void CArchive::WriteStringLength(uint64_t length) {
  // A length equal to an escape value must take the next longer form, or the reader would see the
  // escape. That is why the word form stops below kUtf16StringMarker and not at kLongLengthWord.
  if (length < kLongStringByte) {
    WriteByte(static_cast<uint8_t>(length));
  } else if (length < kUtf16StringMarker) {
    WriteByte(kLongStringByte);
    WriteWord(static_cast<uint16_t>(length));
  } else {
    WriteByte(kLongStringByte);
    WriteWord(kLongLengthWord);
    WriteDWord(static_cast<uint32_t>(length));
  }
}

// The length check comes before the first byte, so a refused string leaves nothing in the file.
// For UTF-16 text the marker goes first and the length after it counts 16-bit units, not bytes.
void CArchive::WriteString(const ArchiveString& text) {
  const uint64_t length = text.Length();
  if (length > UINT32_MAX) {
    Throw(CArchiveException::genericException, GetPosition(),
          "string of " + std::to_string(length) + (text.IsUtf16() ? " 16-bit units" : " bytes") +
              " is too long to store");
  }
  if (text.IsUtf16()) {
    WriteByte(kLongStringByte);
    WriteWord(kUtf16StringMarker);
  }
  WriteStringLength(length);
  Write(text.StoredBytes().data(), text.StoredBytes().size());
}

void CArchive::ReadString(ArchiveString& value) {
  // The common case, a short prefix and the bytes in the buffer, copies straight across.
  if (BufferedForReading() > 0) {
    const auto shortLength = static_cast<uint8_t>(*m_cursor);
    // Strictly less, because the prefix byte is among the buffered ones: 5 characters need 6
    // buffered bytes.
    if (shortLength != kLongStringByte && shortLength < BufferedForReading()) {
      value.AssignSjis(m_cursor + 1, shortLength);
      m_cursor += 1 + shortLength;
      return;
    }
  }
  // The cursor still stands on the prefix here, so the general path reads the string from its
  // beginning.
  value = ReadString();
}

ArchiveString CArchive::ReadString() {
  const uint64_t itemOffset = GetPosition();
  const uint8_t shortLength = ReadByte();
  if (shortLength != kLongStringByte) return ReadStringBytes(shortLength, itemOffset);
  // The word after kLongStringByte has three meanings: the UTF-16 marker, the sign that a 32-bit
  // length follows, or the length itself.
  const uint16_t wordLength = ReadWord();
  if (wordLength == kUtf16StringMarker) return ReadMarkedString(itemOffset);
  const uint64_t length = wordLength == kLongLengthWord ? ReadDWord() : wordLength;
  return ReadStringBytes(length, itemOffset);
}

std::string CArchive::ReadStringBytes(uint64_t length, uint64_t itemOffset) {
  if (length == 0) return std::string();
  try {
    if (length <= BufferedForReading()) {
      std::string text(m_cursor, static_cast<size_t>(length));
      m_cursor += length;
      return text;
    }
    // Checked before the allocation, so that a damaged length of some gigabytes in a small file is
    // reported as the end of the file and does not claim the memory.
    if (length > GetRemainingBytes()) {
      ThrowEndOfFile(itemOffset, "string of " + std::to_string(length) +
                                     " bytes runs past the end of the file");
    }
    std::string text(static_cast<size_t>(length), '\0');
    if (Read(text.data(), text.size()) < text.size()) {
      ThrowEndOfFile(itemOffset, "string cut short by the end of the file");
    }
    return text;
  } catch (const std::bad_alloc&) {
    throw CMemoryException(
        AtByte("no memory for a string of " + std::to_string(length) + " bytes", itemOffset));
  }
}

// Continues after the marker has been read. A complete length prefix of its own follows, in the
// same short, word and double word forms, counted in 16-bit units.
ArchiveString CArchive::ReadMarkedString(uint64_t itemOffset) {
  uint64_t units = ReadByte();
  if (units == kLongStringByte) {
    const uint16_t wordLength = ReadWord();
    if (wordLength == kUtf16StringMarker) {
      Throw(CArchiveException::genericException, itemOffset,
            "16-bit string marker repeated instead of a length");
    }
    units = wordLength == kLongLengthWord ? ReadDWord() : wordLength;
  }
  if (units == 0) return ArchiveString();
  // At most 2 * (2^32 - 1), which fits in 64 bits.
  const uint64_t byteLength = 2 * units;
  if (byteLength > GetRemainingBytes()) {
    ThrowEndOfFile(itemOffset, "string of " + std::to_string(units) +
                                   " 16-bit units runs past the end of the file");
  }
  try {
    std::string raw(static_cast<size_t>(byteLength), '\0');
    if (Read(raw.data(), raw.size()) < raw.size()) {
      ThrowEndOfFile(itemOffset, "string cut short by the end of the file");
    }
    std::u16string text(static_cast<size_t>(units), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(coding::DecodeFixed16(raw.data() + 2 * i));
    }
    // Text that Shift_JIS would change keeps its units, so that a rewrite loses nothing.
    if (std::optional<std::string> sjis = platform::ExactMultiByteFromUtf16(text)) {
      return ArchiveString(std::move(*sjis));
    }
    return ArchiveString::FromUtf16LeBytes(std::move(raw));
  } catch (const std::bad_alloc&) {
    throw CMemoryException(
        AtByte("no memory for a string of " + std::to_string(units) + " 16-bit units", itemOffset));
  }
}

// ---- Counts ----

void CArchive::WriteCount(size_t count) {
  // A count equal to kLongCountWord takes the long form as well, since the reader takes that word
  // as the sign of a 32-bit count.
  if (count < kLongCountWord) {
    WriteWord(static_cast<uint16_t>(count));
  } else if (count <= UINT32_MAX) {
    WriteWord(kLongCountWord);
    WriteDWord(static_cast<uint32_t>(count));
  } else {
    Throw(CArchiveException::genericException, GetPosition(),
          "count of " + std::to_string(count) + " elements is too large to store");
  }
}

// minBytesPerElement is the least an element can occupy in the file, and 0 turns the check off.
// With 3000 bytes left and 4 per element, at most 750 elements can follow, so a count of 1000 is
// refused before the caller makes room for it. Dividing avoids the overflow that a multiplication
// could have.
size_t CArchive::ReadCount(size_t minBytesPerElement) {
  const uint64_t itemOffset = GetPosition();
  uint64_t count = ReadWord();
  if (count == kLongCountWord) count = ReadDWord();
  if (minBytesPerElement > 0 && count > GetRemainingBytes() / minBytesPerElement) {
    ThrowEndOfFile(itemOffset,
                   "count of " + std::to_string(count) + " elements runs past the end of the file");
  }
  return static_cast<size_t>(count);
}

// ---- Object references ----

void CArchive::CheckNumbersLeft(uint32_t count, uint64_t itemOffset) const {
  // m_nextNumber is the next number to hand out. Subtracting on the right avoids overflow, and
  // kMaxNumber itself is not assigned.
  if (m_nextNumber > kMaxNumber - count) {
    Throw(CArchiveException::badIndex, itemOffset, "too many classes and objects in one file");
  }
}

uint32_t CArchive::TakeNextNumber(uint64_t itemOffset) {
  CheckNumbersLeft(1, itemOffset);
  return m_nextNumber++;
}

// Small numbers share one word with the flag, others follow kLongNumberTag as a double word with
// the flag in its long form. ReadObject undoes both.
void CArchive::WriteNumberTag(uint32_t number, uint16_t shortFlag, uint32_t longFlag) {
  if (number < kLongNumberTag) {
    WriteWord(static_cast<uint16_t>(shortFlag | number));
  } else {
    WriteWord(kLongNumberTag);
    WriteDWord(longFlag | number);
  }
}

void CArchive::WriteObject(const CObject* object) {
  const uint64_t itemOffset = GetPosition();
  if (object == nullptr) {
    WriteWord(kNullTag);
    return;
  }
  if (!IsStoring()) Throw(CArchiveException::readOnly, itemOffset, "write to a loading archive");
  // One lookup decides between a back-reference and a new object; room for the object and
  // its class is made first, so the object's slot stays put while the class is looked up.
  m_storedNumbers.ReserveForInsertions(2);
  // With m_objectsOwnedOnce objects are not entered in the table, and this local takes the number
  // instead. The number is still used up, so the sequence in the file is the same.
  uint32_t uncountedNumber = 0;
  uint32_t* objectNumber = &uncountedNumber;
  if (!m_objectsOwnedOnce) {
    const auto [number, isNew] = m_storedNumbers.TryEmplace(object);
    if (!isNew) {
      WriteNumberTag(*number, 0, 0);
      return;
    }
    objectNumber = number;
  }

  const CRuntimeClass& cls = *object->GetRuntimeClass();
  if (!cls.IsSerializable()) {
    throw CNotSupportedException(
        AtByte("class " + QuoteName(cls.m_lpszClassName) + " cannot be stored", itemOffset));
  }
  if (m_objectNesting >= kMaxObjectNesting) {
    Throw(CArchiveException::genericException, itemOffset,
          "objects nested deeper than " + std::to_string(kMaxObjectNesting));
  }
  // The class tag (a new class takes its number first) and then the object's number; both
  // are checked before anything is written, so a refused object leaves no tag.
  const auto [classNumber, classIsNew] = m_storedNumbers.TryEmplace(&cls);
  // A new class needs two numbers, its own and the object's; a known class needs one. With numbers
  // from 1, the first object of a class gets 2 after its class got 1, and a second object of that
  // class gets 3.
  CheckNumbersLeft(classIsNew ? 2 : 1, itemOffset);
  if (classIsNew) {
    *classNumber = m_nextNumber++;
    WriteNewClass(cls, itemOffset);
  } else {
    WriteNumberTag(*classNumber, kClassTagFlag, kLongClassFlag);
  }
  *objectNumber = m_nextNumber++;

  // The object already has its number, so a member that points back to it, where the table is
  // kept, is stored as a reference and does not recurse.
  ++m_objectNesting;
  // Restores the depth also when Serialize throws.
  struct NestingScope {
    int& depth;
    ~NestingScope() { --depth; }
  } scope{m_objectNesting};
  // Storing only reads the object; Serialize serves both directions and so is not const.
  const_cast<CObject*>(object)->Serialize(*this);
}

void CArchive::WriteNewClass(const CRuntimeClass& cls, uint64_t itemOffset) {
  const std::string_view name = cls.m_lpszClassName;
  if (name.size() > kMaxClassNameLength) {
    // A reader refuses such a name, so it is never written.
    throw CNotSupportedException(
        AtByte("class name " + QuoteName(name) + " is too long to store", itemOffset));
  }
  WriteWord(kNewClassTag);
  // Bits of m_wSchema above the low 16 do not go into the file.
  WriteWord(static_cast<uint16_t>(cls.m_wSchema & 0xFFFF));
  WriteWord(static_cast<uint16_t>(name.size()));
  Write(name.data(), name.size());
}

// Returns an empty result for null, `created` for an object made here, or `earlier`, a plain
// pointer to an object that was read before and belongs to someone else.
CArchive::ReadResult CArchive::ReadObject() {
  const uint64_t itemOffset = GetPosition();
  const uint16_t tag = ReadWord();
  if (tag == kNullTag) return ReadResult{};

  if (m_loadedEntries.empty() && !m_objectsOwnedOnce) {
    m_loadedEntries.reserve(static_cast<size_t>(
        std::min<uint64_t>(m_fileLength / kTypicalObjectBytes + 1, kMaxReservedEntries)));
    m_loadedEntries.emplace_back();  // number 0: the null reference
  }

  // The flag of a short tag moves up 16 bits to its place in the long form, so one test tells
  // classes from objects for both: 0x8005 becomes 0x80000005, class number 5.
  const uint32_t number = tag == kLongNumberTag
                              ? ReadDWord()
                              : (static_cast<uint32_t>(tag & kClassTagFlag) << 16) |
                                    static_cast<uint32_t>(tag & 0x7FFF);
  if ((number & kLongClassFlag) == 0) {
    if (number == 0) return ReadResult{};
    // This check also keeps the index into m_loadedEntries in range, as that table has one entry
    // for each number handed out.
    if (number >= m_nextNumber) {
      Throw(CArchiveException::badIndex, itemOffset,
            "object number " + std::to_string(number) + " not yet assigned");
    }
    const LoadedEntry* const entry = LoadedEntryOf(number);
    if (entry != nullptr && entry->Class() != nullptr) {
      Throw(CArchiveException::badIndex, itemOffset,
            "number " + std::to_string(number) + " names a class where an object is expected");
    }
    if (entry == nullptr) {
      // The object is owned by the list it was read into: a second owner is refused.
      throw CArchiveException(CArchiveException::badIndex, GetFilePath(), itemOffset,
                              "object referenced twice at byte " + std::to_string(itemOffset));
    }
    CObject* const earlier = entry->Object();
    ReadResult result;
    result.earlier = earlier;
    return result;
  }

  const CRuntimeClass* cls;
  uint32_t schema;
  // The value computed above from kNewClassTag is not a class number and is left unused.
  if (tag == kNewClassTag) {
    cls = &ReadNewClass(itemOffset, schema);
  } else {
    const uint32_t classNumber = number & ~kLongClassFlag;
    if (classNumber == 0 || classNumber >= m_nextNumber) {
      Throw(CArchiveException::badIndex, itemOffset,
            "class number " + std::to_string(classNumber) + " not yet assigned");
    }
    const LoadedEntry* const loaded = LoadedEntryOf(classNumber);
    const LoadedEntry classEntry = loaded != nullptr ? *loaded : LoadedEntry();
    // With m_objectsOwnedOnce a number without an entry belongs to an object; the default entry
    // has no class and so ends in the same error.
    if (classEntry.Class() == nullptr) {
      Throw(CArchiveException::badIndex, itemOffset,
            "number " + std::to_string(classNumber) + " names an object where a class is expected");
    }
    cls = classEntry.Class();
    schema = classEntry.Schema();
  }

  if (m_objectNesting >= kMaxObjectNesting) {
    Throw(CArchiveException::genericException, itemOffset,
          "objects nested deeper than " + std::to_string(kMaxObjectNesting));
  }
  ReadResult result;
  result.created = cls->CreateObject();
  // Numbered before Serialize, as in WriteObject: the members may refer back to this object, and
  // the numbers they take come after its own.
  AddLoadedEntry(LoadedEntry::ForObject(result.created.get()), itemOffset);

  // After a nested object the outer one continues with its own schema, so a Serialize that asks
  // for the schema after reading a member still gets the right one. The destructor runs on
  // exceptions too.
  struct RecordScope {
    CArchive& archive;
    uint32_t savedSchema;
    ~RecordScope() {
      archive.m_currentObjectSchema = savedSchema;
      --archive.m_objectNesting;
    }
  } scope{*this, m_currentObjectSchema};
  ++m_objectNesting;
  m_currentObjectSchema = schema;
  result.created->Serialize(*this);
  return result;
}

// `number` must be below m_nextNumber. Without m_objectsOwnedOnce it is a direct index; otherwise
// null means that the number belongs to an object. The pointer is good until the next entry is
// added, which may move the table.
const CArchive::LoadedEntry* CArchive::LoadedEntryOf(uint32_t number) const {
  if (!m_objectsOwnedOnce) return &m_loadedEntries[number];
  // Numbers only grow, so m_loadedClasses is sorted as it is filled. With classes 1 and 9 known, a
  // search for 5 stops at 9 and gives null.
  const auto found = std::lower_bound(
      m_loadedClasses.begin(), m_loadedClasses.end(), number,
      [](const std::pair<uint32_t, LoadedEntry>& known, uint32_t n) { return known.first < n; });
  if (found == m_loadedClasses.end() || found->first != number) return nullptr;
  return &found->second;
}

void CArchive::AddLoadedEntry(const LoadedEntry& entry, uint64_t itemOffset) {
  const uint32_t number = TakeNextNumber(itemOffset);
  try {
    if (m_objectsOwnedOnce) {
      // An object takes its number but leaves no entry, which keeps later class numbers in step
      // with the file.
      if (entry.Class() != nullptr) m_loadedClasses.emplace_back(number, entry);
      return;
    }
    if (m_loadedEntries.empty()) m_loadedEntries.emplace_back();  // number 0: the null reference
    m_loadedEntries.push_back(entry);
  } catch (const std::bad_alloc&) {
    throw CMemoryException(AtByte("no memory to number another object", itemOffset));
  }
}

const CRuntimeClass& CArchive::ReadNewClass(uint64_t itemOffset, uint32_t& schemaInFile) {
  const uint16_t schema = ReadWord();
  const uint16_t nameLength = ReadWord();
  // Must come before the read below, whose target is a fixed array of this size.
  if (nameLength > kMaxClassNameLength) {
    Throw(CArchiveException::badClass, itemOffset,
          "class name of " + std::to_string(nameLength) + " bytes");
  }
  char nameBytes[kMaxClassNameLength];
  if (Read(nameBytes, nameLength) < nameLength) {
    Throw(CArchiveException::badClass, itemOffset, "class name cut short by the end of the file");
  }
  const std::string_view name(nameBytes, nameLength);
  const CRuntimeClass* cls = m_registry.Find(name);
  // A class that cannot create objects is treated as unknown, because ReadObject calls
  // CreateObject next.
  if (cls == nullptr || cls->m_pfnCreateObject == nullptr) {
    Throw(CArchiveException::badClass, itemOffset, "unknown class name " + QuoteName(name));
  }
  schemaInFile = cls->SchemaNumber();
  // If the program has schema 3 and the file 2, a versionable class goes on with 2, and its
  // objects see that as the current schema; any other class is refused.
  if (schema != schemaInFile) {
    if (!cls->IsVersionable()) {
      Throw(CArchiveException::badSchema, itemOffset,
            "class " + QuoteName(name) + " with schema " + std::to_string(schema) + " instead of " +
                std::to_string(schemaInFile));
    }
    schemaInFile = schema;
  }
  // The class is entered before ReadObject numbers the object, in the order in which WriteObject
  // gave the numbers. The file's schema is kept with it for later objects of the class.
  AddLoadedEntry(LoadedEntry::ForClass(*cls, schemaInFile), itemOffset);
  return *cls;
}

}  // namespace jww
