// The walk over a drawing's lists in place: each element's record is stepped over by the
// length its class and version give, with no object built and no string copied. ScanLists
// (list_scan.h) is its public face; the walk that shares a long entity list with a helper
// thread (shared_walk.cpp) uses it too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/archive.h"
#include "format/archive_forms.h"
#include "format/byte_coding.h"
#include "format/class_registry.h"
#include "format/data.h"
#include "format/data_block.h"
#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/list_scan.h"
#include "format/object_list.h"

namespace jww::list_walk {

using namespace forms;

inline constexpr size_t kWordBytes = 2;
inline constexpr size_t kDWordBytes = 4;

// Where the base record keeps the two fields that decide whether a point and a solid carry
// their optional fields: after the group, the pen style, then the pen colour.
inline constexpr size_t kPenStyleOffset = sizeof(CData::m_dwGroup);
inline constexpr size_t kPenColorOffset = kPenStyleOffset + sizeof(CData::m_byPenStyle);
inline constexpr size_t kLongestBaseBytes = CData::RecordBytes(CData::kVersionPenWidth);

// Drawings use a handful of classes; a file that declares more is left to the full load.
inline constexpr size_t kMaxClassesKept = 64;

// The record shapes the walk knows, one per class it reads in place. The fixed shapes come
// first.
// clang-format off
enum class Shape : uint8_t {
  base, line, arc, point, solid, insertion,  // fixed length, given the base record
  text, dimension, definition, list,
};
// clang-format on
inline constexpr Shape kLastFixedShape = Shape::insertion;
inline constexpr size_t kFixedShapes = static_cast<size_t>(kLastFixedShape) + 1;
inline constexpr size_t kShapes = static_cast<size_t>(Shape::list) + 1;

// The record length of each fixed shape before its conditional fields, as the classes state
// them for a drawing of `version`.
inline std::array<size_t, kFixedShapes> FixedRecordBytes(uint32_t version) {
  return {CData::RecordBytes(version),      CDataSen::RecordBytes(version),
          CDataEnko::RecordBytes(version),  CDataTen::RecordBytes(version),
          CDataSolid::RecordBytes(version), CDataBlock::RecordBytes(version)};
}

// A class number can have 31 bits at most, so this never matches one.
inline constexpr uint32_t kNoClass = 0xFFFFFFFFu;

struct ClassNumber {
  uint32_t number = kNoClass;
  Shape shape = Shape::base;
  uint8_t fixedLength = 0;  // a fixed shape's record without its conditional fields
  const CRuntimeClass* cls = nullptr;
};

class ListScanner {
 public:
  ListScanner(std::string_view file, uint64_t offset, uint32_t version,
              const ClassRegistry& registry)
      : m_memoryBegin(file.data()),
        m_cursor(file.data() + offset),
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

  // The entity list, as List(0, elements), its far part walked by a helper thread where
  // `sharing` allows.
  bool SharedList(uint64_t* elements, const SharedWalk& sharing);

  // False once a count, string prefix, tag or class declaration was met in a form other
  // than the one a save writes.
  bool SavedAsIs() const { return m_savedAsIs; }
  // Elements a SharedList took over from its helper.
  uint64_t ElementsTakenOver() const { return m_elementsTakenOver; }

  // For a helper walk: these classes are all it knows, and a class declared on its way stops
  // it (its number would depend on what lies before).
  void KnowOnly(std::vector<ClassNumber> classes) {
    m_classes = std::move(classes);
    m_classesFixed = true;
  }
  const std::vector<ClassNumber>& Classes() const { return m_classes; }
  // Takes `number` for a class of `shape` from here on: a guess, which whoever takes the walk
  // over must check against the class it knows by that number.
  void Assume(uint32_t number, Shape shape) { m_classes.push_back(Assumed(number, shape)); }
  ClassNumber Assumed(uint32_t number, Shape shape) const {
    const size_t fixedLength =
        shape <= kLastFixedShape ? m_fixedBytes[static_cast<size_t>(shape)] : 0;
    return ClassNumber{number, shape, static_cast<uint8_t>(fixedLength), nullptr};
  }
  // Whether the class `number` is known, with `shape`.
  bool Knows(uint32_t number, Shape shape) const {
    for (const ClassNumber& known : m_classes) {
      if (known.number == number) return known.shape == shape;
    }
    return false;
  }

  void MoveTo(const char* at) { m_cursor = at; }
  const char* Cursor() const { return m_cursor; }
  // After the stream's window was moved by its owner: the walk goes on at `at` in it.
  void MoveToWindow(const char* at) {
    m_cursor = at;
    m_end = m_stream->End();
  }
  uint64_t NumbersTaken() const { return m_nextNumber - 1; }
  // Counts numbers and forms afresh from here, for a walk that takes up a new stretch.
  void Restart() {
    m_nextNumber = 1;
    m_savedAsIs = true;
  }

  // Where WalkElements stopped: the offset of the element that did not load (in the file, or
  // in the bytes the walk was given), and the class number it named that the walk does not
  // know, if that is why.
  struct Stop {
    uint64_t at = 0;
    uint32_t unknownClass = kNoClass;
  };
  const Stop& Stopped() const { return m_stopped; }
  // Back to the numbers and forms as they stood before that element, to walk it again.
  void RewindToStop() {
    m_nextNumber = m_stoppedNumber;
    m_savedAsIs = m_stoppedSavedAsIs;
  }

  // Whether the two bytes at `at` (in the window) are the short tag of a known class.
  bool AtKnownClassTag(const char* at) const {
    if (static_cast<size_t>(m_end - at) < kWordBytes) return false;
    const uint16_t tag = coding::DecodeFixed16(at);
    if ((tag & kClassTagFlag) == 0 || tag == kNewClassTag) return false;
    const uint32_t number = tag & ~kClassTagFlag;
    for (const ClassNumber& known : m_classes) {
      if (known.number == number) return true;
    }
    return false;
  }

  // Walks the elements of a list at the top level from the cursor, with no count to stop
  // at: until `limit` elements were walked or one does not load (the list has ended, or a
  // form the walk cannot follow). `atMark` is called after every `perMark` elements with
  // how many were walked, and stops the walk by returning false. Returns how many loaded.
  template <typename AtMark>
  uint64_t WalkElements(uint64_t limit, uint64_t perMark, AtMark&& atMark) {
    uint64_t walked = 0;
    uint64_t untilMark = perMark;
    while (walked < limit) {
      const size_t length = KnownElementLength();
      if (length != 0 && TakeNumber()) {
        m_cursor += length;
      } else {
        const uint64_t at = Position(m_cursor);
        const uint32_t number = m_nextNumber;
        const bool savedAsIs = m_savedAsIs;
        m_unknownClass = kNoClass;
        if (!Element(0)) {
          m_stopped = Stop{at, m_unknownClass};
          m_stoppedNumber = number;
          m_stoppedSavedAsIs = savedAsIs;
          break;
        }
      }
      ++walked;
      if (--untilMark == 0) {
        untilMark = perMark;
        if (!atMark(walked)) break;
      }
    }
    return walked;
  }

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
      if (m_classesFixed || !NewClass(shape)) return false;
    } else if (!KnownClass(number & ~kLongClassFlag, shape)) {
      m_unknownClass = number & ~kLongClassFlag;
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

  static constexpr size_t kRecentClassSlots = 64;

  // The file offset of the cursor (a stream's walk only).
  uint64_t Offset() const { return m_stream->OffsetOf(m_cursor); }
  // The offset of `at` in the file, or in the bytes in memory.
  uint64_t Position(const char* at) const {
    return m_stream != nullptr ? m_stream->OffsetOf(at) : static_cast<uint64_t>(at - m_memoryBegin);
  }

  const char* const m_memoryBegin = nullptr;  // the bytes given, when they are in memory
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
  bool m_classesFixed = false;  // see KnowOnly
  uint64_t m_elementsTakenOver = 0;
  // Where and why WalkElements stopped (see Stopped), with the numbers and forms before.
  Stop m_stopped;
  uint32_t m_stoppedNumber = 1;
  bool m_stoppedSavedAsIs = true;
  uint32_t m_unknownClass = kNoClass;  // the last class number Element did not know
  std::vector<ClassNumber> m_classes;
  // Class numbers by their low bits; an empty slot holds kNoClass.
  std::array<ClassNumber, kRecentClassSlots> m_recentClasses{};
};

}  // namespace jww::list_walk
