#include "format/list_scan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "format/archive.h"
#include "format/archive_forms.h"
#include "format/byte_coding.h"
#include "format/data.h"
#include "format/data_block.h"
#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/exceptions.h"
#include "format/object_list.h"

namespace jww {

using namespace forms;

namespace {

constexpr size_t kWordBytes = 2;
constexpr size_t kDWordBytes = 4;

// Where the base record keeps the two fields that decide whether a point and a solid carry
// their optional fields: after the group, the pen style, then the pen colour.
constexpr size_t kPenStyleOffset = sizeof(CData::m_dwGroup);
constexpr size_t kPenColorOffset = kPenStyleOffset + sizeof(CData::m_byPenStyle);
constexpr size_t kLongestBaseBytes = CData::RecordBytes(CData::kVersionPenWidth);

// Drawings use a handful of classes; a file that declares more is left to the full load.
constexpr size_t kMaxClassesKept = 64;

// The record shapes the walk knows, one per class it reads in place. The fixed shapes come
// first.
enum class Shape : uint8_t {
  base,
  line,
  arc,
  point,
  solid,
  insertion,  // fixed length, given the base record
  text,
  dimension,
  definition,
  list,
};
constexpr Shape kLastFixedShape = Shape::insertion;
constexpr size_t kFixedShapes = static_cast<size_t>(kLastFixedShape) + 1;

// The record length of each fixed shape before its conditional fields, as the classes state
// them for a drawing of `version`.
std::array<size_t, kFixedShapes> FixedRecordBytes(uint32_t version) {
  return {CData::RecordBytes(version),      CDataSen::RecordBytes(version),
          CDataEnko::RecordBytes(version),  CDataTen::RecordBytes(version),
          CDataSolid::RecordBytes(version), CDataBlock::RecordBytes(version)};
}

class ListScanner {
 public:
  ListScanner(std::string_view file, uint64_t offset, uint32_t version,
              const ClassRegistry& registry)
      : m_cursor(file.data() + offset),
        m_end(file.data() + file.size()),
        m_stream(nullptr),
        m_version(version),
        m_baseBytes(CData::RecordBytes(version)),
        m_fixedBytes(FixedRecordBytes(version)),
        m_registry(registry) {}

  ListScanner(ScanStream& stream, uint32_t version, const ClassRegistry& registry)
      : m_cursor(stream.Begin()),
        m_end(stream.End()),
        m_stream(&stream),
        m_version(version),
        m_baseBytes(CData::RecordBytes(version)),
        m_fixedBytes(FixedRecordBytes(version)),
        m_registry(registry) {}

  // A list: its count, then one object reference per element, read at `nesting` levels
  // inside object records.
  bool List(int nesting, uint64_t* elements = nullptr) {
    uint32_t count = 0;
    if (!Count(count)) return false;
    if (elements != nullptr) *elements = count;
    // Every element takes at least its two-byte tag.
    if (count > RemainingInFile() / kWordBytes) return false;
    const bool elementsMayHaveRecords = nesting < CArchive::kMaxObjectNesting;
    for (uint32_t i = 0; i < count; ++i) {
      // The common element, an entity of a class met before whose record lies in the window,
      // is stepped over without leaving this loop.
      if (elementsMayHaveRecords) {
        const size_t length = KnownElementLength();
        if (length != 0 && TakeNumber()) {
          m_cursor += length;
          continue;
        }
      }
      if (!Element(nesting)) return false;
    }
    return true;
  }

  // False once a count, string prefix, tag or class declaration was met in a form other
  // than the one a save writes.
  bool SavedAsIs() const { return m_savedAsIs; }

 private:
  // Bytes at the cursor that can be read without a refill.
  size_t Remaining() const { return static_cast<size_t>(m_end - m_cursor); }

  // Bytes from the cursor to the end of the file: those a load could still read.
  uint64_t RemainingInFile() const {
    return Remaining() + (m_stream != nullptr ? m_stream->BytesAfterWindow() : 0);
  }

  // Makes `count` bytes readable at the cursor; false at the end of the file.
  bool Ensure(size_t count) {
    if (Remaining() >= count) return true;
    if (m_stream == nullptr) return false;
    const bool filled = m_stream->Fill(m_cursor, count);
    m_cursor = m_stream->Begin();
    m_end = m_stream->End();
    return filled;
  }

  bool Skip(uint64_t count) {
    while (count > Remaining()) {
      // Only a long string spans windows: the part in this one is passed over whole.
      count -= Remaining();
      m_cursor = m_end;
      if (!Ensure(1)) return false;
    }
    m_cursor += count;
    return true;
  }

  bool Word(uint16_t& value) {
    if (!Ensure(kWordBytes)) return false;
    value = coding::DecodeFixed16(m_cursor);
    m_cursor += kWordBytes;
    return true;
  }

  bool DWord(uint32_t& value) {
    if (!Ensure(kDWordBytes)) return false;
    value = coding::DecodeFixed32(m_cursor);
    m_cursor += kDWordBytes;
    return true;
  }

  bool Count(uint32_t& count) {
    uint16_t word = 0;
    if (!Word(word)) return false;
    if (word != kLongCountWord) {
      count = word;
      return true;
    }
    if (!DWord(count)) return false;
    m_savedAsIs &= count >= kLongCountWord;
    return true;
  }

  bool String() {
    if (!Ensure(1)) return false;
    const auto shortLength = static_cast<uint8_t>(*m_cursor++);
    if (shortLength != kLongStringByte) return Skip(shortLength);
    uint16_t wordLength = 0;
    if (!Word(wordLength)) return false;
    if (wordLength == kUtf16StringMarker) return false;  // 16-bit text: converted by the full load
    if (wordLength != kLongLengthWord) {
      m_savedAsIs &= wordLength >= kLongStringByte;
      return Skip(wordLength);
    }
    uint32_t length = 0;
    if (!DWord(length)) return false;
    m_savedAsIs &= length >= kUtf16StringMarker;
    return Skip(length);
  }

  bool Text() { return Skip(CDataMoji::BytesBeforeStrings(m_version)) && String() && String(); }

  bool Record(Shape shape, int nesting) {
    if (shape <= kLastFixedShape) return FixedRecord(shape);
    switch (shape) {
      case Shape::text:
        return Text();
      case Shape::dimension:
        // Its own base, then the embedded line and text records, and from version 420 the
        // mode, two auxiliary lines and four points.
        if (!Skip(m_baseBytes) || !FixedRecord(Shape::line) || !Text()) return false;
        if (m_version < CDataSunpou::kVersionAuxiliaries) return true;
        return Skip(CDataSunpou::ModeBytes()) && FixedRecord(Shape::line) &&
               FixedRecord(Shape::line) && FixedRecord(Shape::point) && FixedRecord(Shape::point) &&
               FixedRecord(Shape::point) && FixedRecord(Shape::point);
      case Shape::definition:
        return Skip(CDataList::BytesBeforeName(m_version)) && String() && List(nesting);
      case Shape::list:
        return List(nesting);
      default:
        return false;
    }
  }

  // One object reference of a list: null, or a new object with its class tag and record.
  bool Element(int nesting) {
    uint16_t tag = 0;
    if (!Word(tag)) return false;
    if (tag == kNullTag) return true;
    uint32_t number = 0;
    if (tag == kLongNumberTag) {
      if (!DWord(number)) return false;
      // A save uses the long form only for numbers the short one cannot carry.
      m_savedAsIs &= (number & ~kLongClassFlag) >= kLongNumberTag;
    } else {
      number = (static_cast<uint32_t>(tag & kClassTagFlag) << 16) | (tag & ~kClassTagFlag);
    }
    // An object number: 0 is null; any other refers back to an object read earlier, which a
    // list refuses.
    if ((number & kLongClassFlag) == 0) return number == 0;

    Shape shape{};
    if (tag == kNewClassTag) {
      if (!NewClass(shape)) return false;
    } else if (!KnownClass(number & ~kLongClassFlag, shape)) {
      return false;
    }
    if (nesting >= CArchive::kMaxObjectNesting || !TakeNumber()) return false;
    return Record(shape, nesting + 1);
  }

  // The length of the element at the cursor, tag included, when it is the short class tag of
  // a class already met whose record lies complete in the window and can be measured there
  // without a refill: a fixed record, or a text or dimension whose strings all have one-byte
  // length prefixes (the usual case). Else 0, and Element reads it the long way.
  size_t KnownElementLength() const {
    const char* const tagAt = m_cursor;
    const size_t available = static_cast<size_t>(m_end - tagAt);
    if (available < kWordBytes + kLongestBaseBytes) return 0;
    const uint16_t tag = coding::DecodeFixed16(tagAt);
    if ((tag & kClassTagFlag) == 0 || tag == kNewClassTag) return 0;
    const uint32_t number = tag & ~kClassTagFlag;
    const ClassNumber& cached = m_recentClasses[number % kRecentClassSlots];
    if (cached.number != number) return 0;
    const char* const record = tagAt + kWordBytes;
    const size_t recordAvailable = available - kWordBytes;
    size_t length = 0;
    if (cached.shape <= kLastFixedShape) {
      length = cached.fixedLength + ConditionalBytes(cached.shape, record);
    } else if (cached.shape == Shape::text) {
      length = ShortStringsEnd(record, m_textBytesBeforeStrings, recordAvailable);
    } else if (cached.shape == Shape::dimension) {
      length = DimensionLength(record, recordAvailable);
    }
    return length != 0 && length <= recordAvailable ? kWordBytes + length : 0;
  }

  // Where two strings with one-byte length prefixes end that begin `at` bytes into `record`;
  // 0 when a prefix is not in the first `available` bytes or is not the one-byte form.
  static size_t ShortStringsEnd(const char* record, size_t at, size_t available) {
    for (int string = 0; string < 2; ++string) {
      if (at >= available) return 0;
      const auto prefix = static_cast<uint8_t>(record[at]);
      if (prefix == kLongStringByte) return 0;
      at += 1 + prefix;
    }
    return at;
  }

  // A dimension's record measured as Record reads it, or 0 as in ShortStringsEnd; the
  // result may exceed `available`.
  size_t DimensionLength(const char* record, size_t available) const {
    // Its base, the line, the text.
    size_t at = m_baseBytes + m_fixedBytes[static_cast<size_t>(Shape::line)];
    at = ShortStringsEnd(record, at + m_textBytesBeforeStrings, available);
    if (at == 0 || m_version < CDataSunpou::kVersionAuxiliaries) return at;
    at += CDataSunpou::ModeBytes() + 2 * m_fixedBytes[static_cast<size_t>(Shape::line)];
    for (int point = 0; point < 4; ++point) {
      // The point's base record tells whether it is a marker.
      if (at + m_baseBytes > available) return 0;
      at += FixedRecordLength(Shape::point, record + at);
    }
    return at;
  }

  // A record without strings or lists, skipped in one step. Entity kinds follow one another
  // in no order, so its length is worked out by arithmetic rather than by branches.
  bool FixedRecord(Shape shape) {
    if (!Ensure(m_baseBytes)) return false;
    return Skip(FixedRecordLength(shape, m_cursor));
  }

  // The whole record's length; `record` has at least the base record's bytes.
  size_t FixedRecordLength(Shape shape, const char* record) const {
    return m_fixedBytes[static_cast<size_t>(shape)] + ConditionalBytes(shape, record);
  }

  // The fields that a fixed record holds only for some values of its base record: a point's
  // marker fields and a solid's own colour.
  static size_t ConditionalBytes(Shape shape, const char* record) {
    const auto penStyle = static_cast<uint8_t>(record[kPenStyleOffset]);
    const uint16_t penColor = coding::DecodeFixed16(record + kPenColorOffset);
    const bool marker = (shape == Shape::point) & (penStyle == CDataTen::kMarkerPenStyle);
    const bool color = (shape == Shape::solid) & (penColor == CDataSolid::kOwnColorPenColor);
    return (marker ? CDataTen::MarkerBytes() : 0) + (color ? CDataSolid::OwnColorBytes() : 0);
  }

  bool NewClass(Shape& shape) {
    uint16_t schema = 0;
    uint16_t nameLength = 0;
    if (!Word(schema) || !Word(nameLength)) return false;
    if (nameLength > kMaxClassNameLength || !Ensure(nameLength)) return false;
    const std::string_view name(m_cursor, nameLength);
    const CRuntimeClass* cls = m_registry.Find(name);
    m_cursor += nameLength;
    if (cls == nullptr || cls->m_pfnCreateObject == nullptr) return false;
    if (schema != cls->SchemaNumber() && !cls->IsVersionable()) return false;
    if (!ShapeOf(*cls, shape)) return false;
    // A save writes the class's own schema and name, and declares each class once.
    m_savedAsIs &= schema == (cls->m_wSchema & 0xFFFFu) && name == cls->m_lpszClassName;
    for (const ClassNumber& known : m_classes) m_savedAsIs &= known.cls != cls;
    if (m_classes.size() >= kMaxClassesKept || !TakeNumber()) return false;
    const size_t fixedLength =
        shape <= kLastFixedShape ? m_fixedBytes[static_cast<size_t>(shape)] : 0;
    m_classes.push_back(
        ClassNumber{m_nextNumber - 1, shape, static_cast<uint8_t>(fixedLength), cls});
    return true;
  }

  bool KnownClass(uint32_t number, Shape& shape) {
    // Nearly every element names a class declared earlier: one look into the cache.
    ClassNumber& cached = m_recentClasses[number % kRecentClassSlots];
    if (cached.number == number) {
      shape = cached.shape;
      return true;
    }
    for (const ClassNumber& known : m_classes) {
      if (known.number == number) {
        cached = known;
        shape = known.shape;
        return true;
      }
    }
    return false;  // unassigned, or an object's number: the full load refuses both
  }

  static bool ShapeOf(const CRuntimeClass& cls, Shape& shape) {
    static constexpr struct {
      const CRuntimeClass* cls;
      Shape shape;
    } kShapes[] = {
        {&CDataSen::classCDataSen, Shape::line},
        {&CDataMoji::classCDataMoji, Shape::text},
        {&CDataEnko::classCDataEnko, Shape::arc},
        {&CDataTen::classCDataTen, Shape::point},
        {&CDataSolid::classCDataSolid, Shape::solid},
        {&CDataBlock::classCDataBlock, Shape::insertion},
        {&CDataSunpou::classCDataSunpou, Shape::dimension},
        {&CDataList::classCDataList, Shape::definition},
        {&CData::classCData, Shape::base},
        {&CObList::classCObList, Shape::list},
    };
    for (const auto& known : kShapes) {
      if (known.cls == &cls) {
        shape = known.shape;
        return true;
      }
    }
    return false;  // a header record as an element, or a class of another registry
  }

  // Classes and objects share one numbering, which the archive caps.
  bool TakeNumber() {
    if (m_nextNumber > CArchive::kMaxNumber - 1) return false;
    ++m_nextNumber;
    return true;
  }

  // A class number can have 31 bits at most, so this never matches one.
  static constexpr uint32_t kNoClass = 0xFFFFFFFFu;
  static constexpr size_t kRecentClassSlots = 64;

  struct ClassNumber {
    uint32_t number = kNoClass;
    Shape shape = Shape::base;
    uint8_t fixedLength = 0;  // a fixed shape's record without its conditional fields
    const CRuntimeClass* cls = nullptr;
  };

  const char* m_cursor;
  const char* m_end;
  ScanStream* const m_stream;  // null: the whole file is in memory
  const uint32_t m_version;
  const size_t m_baseBytes;  // the base record's length in this drawing's version
  const std::array<size_t, kFixedShapes> m_fixedBytes;
  const size_t m_textBytesBeforeStrings = CDataMoji::BytesBeforeStrings(m_version);
  const ClassRegistry& m_registry;
  uint32_t m_nextNumber = 1;
  bool m_savedAsIs = true;
  std::vector<ClassNumber> m_classes;
  // Class numbers by their low bits; an empty slot holds kNoClass.
  std::array<ClassNumber, kRecentClassSlots> m_recentClasses{};
};

}  // namespace

bool ListsWouldLoad(std::string_view file, uint64_t offset, uint32_t version,
                    const ClassRegistry& registry) {
  if (offset > file.size()) return false;
  ListScanner scanner(file, offset, version, registry);
  // Both lists stand at the top level; whatever follows them is kept as it is.
  return scanner.List(0) && scanner.List(0);
}

ListScan ScanLists(std::string_view file, uint64_t offset, uint32_t version,
                   const ClassRegistry& registry) {
  ListScan scan;
  if (offset > file.size()) return scan;
  ListScanner scanner(file, offset, version, registry);
  scan.wouldLoad = scanner.List(0, &scan.entities) && scanner.List(0, &scan.blocks);
  scan.savedAsIs = scan.wouldLoad && scanner.SavedAsIs();
  return scan;
}

ListScan ScanLists(ScanStream& stream, uint32_t version, const ClassRegistry& registry) {
  ListScan scan;
  ListScanner scanner(stream, version, registry);
  scan.wouldLoad = scanner.List(0, &scan.entities) && scanner.List(0, &scan.blocks);
  scan.savedAsIs = scan.wouldLoad && scanner.SavedAsIs();
  return scan;
}

ScanStream::ScanStream(CFile& file, ByteBuffer& buffer, uint64_t offset,
                       std::string_view alreadyRead, bool atEnd, CFile* copyTo)
    : m_file(file), m_buffer(buffer), m_copyTo(copyTo), m_length(file.GetLength()), m_atEnd(atEnd) {
  if (m_buffer.size() < kBlockBytes || m_buffer.size() < alreadyRead.size()) {
    m_buffer.resize(std::max(kBlockBytes, alreadyRead.size()));
  }
  if (!alreadyRead.empty()) std::memmove(m_buffer.data(), alreadyRead.data(), alreadyRead.size());
  m_end = m_buffer.data() + alreadyRead.size();
  m_windowEndOffset = offset + alreadyRead.size();
  HandOn(m_buffer.data(), alreadyRead.size());
}

uint64_t ScanStream::BytesAfterWindow() const {
  return m_length > m_windowEndOffset ? m_length - m_windowEndOffset : 0;
}

void ScanStream::HandOn(const char* bytes, size_t count) {
  if (m_copyTo == nullptr || count == 0) return;
  try {
    m_copyTo->Write(bytes, count);
  } catch (const CException& e) {
    m_copyError = e.what();
    m_copyTo = nullptr;
  } catch (const std::bad_alloc&) {
    m_copyError = "out of memory while writing the drawing";
    m_copyOutOfMemory = true;
    m_copyTo = nullptr;
  }
}

bool ScanStream::Fill(const char* from, size_t needed) {
  char* const start = m_buffer.data();
  size_t kept = static_cast<size_t>(m_end - from);
  if (from != start && kept > 0) std::memmove(start, from, kept);
  m_end = start + kept;
  if (needed > m_buffer.size()) return false;  // longer than any item read in one piece
  while (kept < needed && !m_atEnd) {
    const size_t wanted = m_buffer.size() - kept;
    size_t delivered = 0;
    try {
      delivered = m_file.Read(m_end, wanted);
    } catch (const CException& e) {
      m_readError = e.what();
      m_atEnd = true;
      return false;
    } catch (const std::bad_alloc&) {
      m_readError = "out of memory while reading at byte " + std::to_string(m_windowEndOffset);
      m_atEnd = true;
      return false;
    }
    // Fewer bytes than asked for only at the end of the file.
    if (delivered < wanted) m_atEnd = true;
    HandOn(m_end, delivered);
    m_end += delivered;
    m_windowEndOffset += delivered;
    kept += delivered;
  }
  return kept >= needed;
}

bool ScanStream::ReadToEnd() {
  while (!m_atEnd) {
    Fill(m_end, m_buffer.size());
  }
  return m_readError.empty();
}

}  // namespace jww
