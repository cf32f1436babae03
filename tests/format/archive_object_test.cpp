// Object references in CArchive: class and object tags, the shared numbering of classes and
// objects, the long tag forms, schemas and every failure a tag can raise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/format/archive_toy_classes.h"

namespace jww {
// Starts the numbering of an archive near its limit, which no file of a testable size reaches.
struct ArchiveTestAccess {
  // Moves the counter alone: no class or object is entered for the numbers skipped. Call it before
  // the first object is read or written, so that the numbers given out afterwards run on without a
  // gap from the chosen start.
  static void SetNextNumber(CArchive& ar, uint32_t number) { ar.m_nextNumber = number; }
};
}  // namespace jww

namespace tav1::test {
namespace {

using jww::ArchiveTestAccess;
using jww::CArchive;
using jww::CArchiveException;
using jww::CObject;
using jww::CObList;

// Loaded objects arrive as plain CObject pointers, so the cast is allowed only once the runtime
// class matches. The class is compared by address and exactly: an object of a derived class gives
// null, just as a null pointer does. Tests can therefore check presence and type with a single
// ASSERT_NE before they look at a field.
const CDataSen* AsSen(const CObject* object) {
  if (object == nullptr || object->GetRuntimeClass() != &CDataSen::classCDataSen) return nullptr;
  return static_cast<const CDataSen*>(object);
}
const CDataEnko* AsEnko(const CObject* object) {
  if (object == nullptr || object->GetRuntimeClass() != &CDataEnko::classCDataEnko) {
    return nullptr;
  }
  return static_cast<const CDataEnko*>(object);
}
const CNest* AsNest(const CObject* object) {
  if (object == nullptr || object->GetRuntimeClass() != &CNest::classCNest) return nullptr;
  return static_cast<const CNest*>(object);
}

// Doubles are stored as eight bytes, low byte first: 1.5 is 0x3FF8000000000000 and 2.5 is
// 0x4004000000000000, so the two bytes that are not zero come last.
const std::string kRadius1_5 = Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});
const std::string kRadius2_5 = Bytes({0, 0, 0, 0, 0, 0, 0x04, 0x40});

// An entity list of a line, a line and an arc, then a block holding a line.
TEST(ArchiveObjectTest, ClassesAndObjectsShareOneNumbering) {
  // The list is written through Serialize and not as an object, so it has no tag and takes no
  // number; the first class therefore gets 1. A new class tag is FF FF, the schema, the name
  // length and the name, and it uses up two numbers, one for the class and one for the object that
  // follows. The block gets its number 7 before its content is handled, which leaves 8 for the
  // line inside it.
  const std::string expected = Bytes({0x03, 0x00}) +  // count 3
                               Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}) + "CDataSen" +  // 1
                               DWord(10) +                        // object 2
                               Bytes({0x01, 0x80}) + DWord(20) +  // object 3
                               Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + "CDataEnko" +  // 4
                               kRadius1_5 +                                             // object 5
                               Bytes({0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00}) + "CNest" +  // 6, 7
                               Bytes({0x01, 0x80}) + DWord(30);                         // object 8

  CObList list;
  list.AddTail(std::make_unique<CDataSen>(10));
  list.AddTail(std::make_unique<CDataSen>(20));
  list.AddTail(std::make_unique<CDataEnko>(1.5));
  const CNest block(std::make_unique<CDataSen>(30));
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) {
                  list.Serialize(ar);
                  ar.WriteObject(&block);
                }),
                200),
            Hex(expected, 200));

  LoadBytes(expected, [&](CArchive& ar) {
    CObList loaded;
    loaded.Serialize(ar);
    // The result owns the block through created. The pointer nest taken from it below is a plain
    // one, so this variable has to live until the block has been stored again.
    const CArchive::ReadResult loadedBlock = ar.ReadObject();
    EXPECT_EQ(ar.GetRemainingBytes(), 0u);
    EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);
    // A failing ASSERT returns from this lambda, which keeps the GetAt calls and the dereferences
    // below from running on a short list or a null pointer.
    ASSERT_EQ(loaded.GetCount(), 3u);
    ASSERT_NE(AsSen(loaded.GetAt(0)), nullptr);
    ASSERT_NE(AsSen(loaded.GetAt(1)), nullptr);
    ASSERT_NE(AsEnko(loaded.GetAt(2)), nullptr);
    EXPECT_EQ(AsSen(loaded.GetAt(0))->m_dwValue, 10u);
    EXPECT_EQ(AsSen(loaded.GetAt(1))->m_dwValue, 20u);
    EXPECT_EQ(AsEnko(loaded.GetAt(2))->m_dRadius, 1.5);
    const CNest* nest = AsNest(loadedBlock.created.get());
    ASSERT_NE(nest, nullptr);
    ASSERT_NE(AsSen(nest->Child()), nullptr);
    EXPECT_EQ(AsSen(nest->Child())->m_dwValue, 30u);

    // Stored again in the same order, the same objects get the same tags.
    EXPECT_EQ(StoreBytes([&](CArchive& out) {
                loaded.Serialize(out);
                out.WriteObject(nest);
              }),
              expected);
  });
}

// A class reference is 0x8000 OR the class's number. In a file the second class gets number 3
// (number 2 is always the first object); numbering started at 2 puts a class there.
TEST(ArchiveObjectTest, ALaterClassIsReferencedByItsOwnNumber) {
  const CDataSen line(1);
  const CDataEnko arc(1.5);
  const CDataEnko secondArc(2.5);
  const std::string expected = NewClassTag("CDataSen") + DWord(1) + NewClassTag("CDataEnko") +
                               kRadius1_5 + Bytes({0x03, 0x80}) + kRadius2_5;
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) {
              ar.WriteObject(&line);
              ar.WriteObject(&arc);
              ar.WriteObject(&secondArc);
            })),
            Hex(expected));
  LoadBytes(expected, [](CArchive& ar) {
    // These two reads are needed for their effect on the numbering, since they assign 1 to 4.
    // Their objects may be dropped at once because the third tag refers to class 3 and to neither
    // object.
    ar.ReadObject();
    ar.ReadObject();
    const CArchive::ReadResult read = ar.ReadObject();
    ASSERT_NE(AsEnko(read.created.get()), nullptr);
    EXPECT_EQ(AsEnko(read.created.get())->m_dRadius, 2.5);
  });

  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) {
              // From a start of 2 the class takes 2 and the first arc 3, so the second arc refers
              // to its class as 0x8002.
              ArchiveTestAccess::SetNextNumber(ar, 2);
              ar.WriteObject(&arc);
              ar.WriteObject(&secondArc);
            })),
            Hex(NewClassTag("CDataEnko") + kRadius1_5 + Bytes({0x02, 0x80}) + kRadius2_5));
}

TEST(ArchiveObjectTest, NullReferencesAreTwoZeroBytesAlsoInsideAList) {
  CObList list;
  list.AddTail(nullptr);
  list.AddTail(std::make_unique<CDataSen>(7));
  list.AddTail(nullptr);
  // After the count of 3 come the null element, the line with its new class, and four zero bytes:
  // two for the last element and two for the null written after the list. Null elements count
  // towards the length of the list.
  const std::string expected = Bytes({0x03, 0x00, 0x00, 0x00}) + NewClassTag("CDataSen") +
                               DWord(7) + Bytes({0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) {
              list.Serialize(ar);
              ar.WriteObject(nullptr);
            })),
            Hex(expected));

  LoadBytes(expected, [](CArchive& ar) {
    CObList loaded;
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), 3u);
    EXPECT_EQ(loaded.GetAt(0), nullptr);
    EXPECT_NE(AsSen(loaded.GetAt(1)), nullptr);
    EXPECT_EQ(loaded.GetAt(2), nullptr);
    // A null reference is a normal result and not a failure: nothing is thrown, and both created
    // and earlier stay empty.
    const CArchive::ReadResult null = ar.ReadObject();
    EXPECT_EQ(null.get(), nullptr);
    EXPECT_EQ(null.earlier, nullptr);
  });
}

TEST(ArchiveObjectTest, AnObjectWrittenTwiceHasItsRecordOnceThenItsNumber) {
  const CDataSen line(5);
  const std::string expected = NewClassTag("CDataSen") + DWord(5) + Bytes({0x02, 0x00});
  const auto writeTwice = [&](CArchive& ar) {
    ar.WriteObject(&line);
    ar.WriteObject(&line);
  };
  EXPECT_EQ(Hex(StoreBytes(writeTwice)), Hex(expected));
  // Every archive numbers afresh.
  EXPECT_EQ(Hex(StoreBytes(writeTwice)), Hex(expected));

  LoadBytes(expected, [](CArchive& ar) {
    const CArchive::ReadResult first = ar.ReadObject();
    const CArchive::ReadResult second = ar.ReadObject();
    ASSERT_NE(AsSen(first.created.get()), nullptr);
    // An object that was read before comes back in earlier, as a pointer to what the first result
    // owns. Leaving created empty keeps the object from having two owners, and the first result
    // must outlive any use of the second.
    EXPECT_EQ(second.created, nullptr);
    EXPECT_EQ(second.earlier, first.created.get());
  });
}

// Numbers from 0x7FFF on need the long tag form: 0x7FFF and a DWORD, with bit 31 marking a
// class. 0x7FFE objects of one class take the numbers 2 to 0x7FFF.
TEST(ArchiveObjectTest, NumbersFrom0x7FFFUseTheLongTagForm) {
  constexpr size_t kLines = 0x7FFE;
  CObList lines;
  for (uint32_t i = 0; i < kLines; ++i) lines.AddTail(std::make_unique<CDataSen>(i));
  const CDataEnko arc(2.5);
  const CDataEnko secondArc(1.5);

  std::string expected = Bytes({0xFE, 0x7F}) + NewClassTag("CDataSen") + DWord(0);
  for (uint32_t i = 1; i < kLines; ++i) expected += Bytes({0x01, 0x80}) + DWord(i);
  expected += Bytes({0xFE, 0x7F});                          // object 0x7FFE
  // 0x7FFF is itself the mark of the long form, so an object with that number cannot use the short
  // one. The mark is followed by the DWORD 0x00007FFF.
  expected += Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00});  // object 0x7FFF
  expected += NewClassTag("CDataEnko") + kRadius2_5;        // class 0x8000, object 0x8001
  // With bit 31 set for a class, 0x8000 becomes 0x80008000, stored as 00 80 00 80. The arc created
  // here is object 0x8002.
  expected += Bytes({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80}) + kRadius1_5;  // class 0x8000
  // As a short tag 0x8001 would read as a reference to class 1, which is why object numbers this
  // high need the DWORD with bit 31 clear.
  expected += Bytes({0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00});               // object 0x8001

  const std::string written = StoreBytes([&](CArchive& ar) {
    lines.Serialize(ar);
    // The line at index i has number i + 2. Index 0x7FFC is thus object 0x7FFE, the last that fits
    // the short form, and index 0x7FFD is object 0x7FFF, the first that does not.
    ar.WriteObject(lines.GetAt(0x7FFC));
    ar.WriteObject(lines.GetAt(0x7FFD));
    ar.WriteObject(&arc);
    ar.WriteObject(&secondArc);
    ar.WriteObject(&arc);
  });
  // The last 55 bytes: the value of the last line and the short tag (4 + 2), the long tag of
  // object 0x7FFF (6), the new class (15) with its radius (8), the long class reference (6) with
  // its radius (8), and the long object tag (6). Comparing them first keeps a mismatch in the long
  // tags readable; the whole text of nearly 200,000 bytes is compared after that.
  const size_t tail = 6 + 6 + 15 + 8 + 6 + 8 + 6;
  // Sizes are unsigned, so a shorter result would make the subtraction below wrap around.
  ASSERT_GT(written.size(), tail);
  EXPECT_EQ(Hex(written.substr(written.size() - tail), 100),
            Hex(expected.substr(expected.size() - tail), 100));
  EXPECT_EQ(written, expected);

  LoadBytes(expected, [&](CArchive& ar) {
    CObList loaded;
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), kLines);
    EXPECT_EQ(ar.ReadObject().earlier, loaded.GetAt(0x7FFC));
    EXPECT_EQ(ar.ReadObject().earlier, loaded.GetAt(0x7FFD));
    const CArchive::ReadResult first = ar.ReadObject();
    const CArchive::ReadResult second = ar.ReadObject();
    ASSERT_NE(AsEnko(first.created.get()), nullptr);
    ASSERT_NE(AsEnko(second.created.get()), nullptr);
    EXPECT_EQ(AsEnko(first.created.get())->m_dRadius, 2.5);
    EXPECT_EQ(AsEnko(second.created.get())->m_dRadius, 1.5);
    EXPECT_EQ(ar.ReadObject().earlier, first.created.get());
    EXPECT_EQ(ar.GetRemainingBytes(), 0u);
  });
}

TEST(ArchiveObjectTest, AVersionableClassAcceptsAnotherSchemaAndIsWrittenWithItsOwn) {
  // Only the first tag carries schema 2. The second is a bare class reference, so the schema for
  // its record has to come from what the archive kept for class 1.
  const std::string bytes = NewClassTag("CDataSen", 2) + DWord(9) + Bytes({0x01, 0x80}) + DWord(8);
  LoadBytes(bytes, [&](CArchive& ar) {
    const CArchive::ReadResult first = ar.ReadObject();
    const CArchive::ReadResult second = ar.ReadObject();
    ASSERT_NE(AsSen(first.created.get()), nullptr);
    ASSERT_NE(AsSen(second.created.get()), nullptr);
    EXPECT_EQ(AsSen(first.created.get())->m_dwValue, 9u);
    EXPECT_EQ(AsSen(second.created.get())->m_dwValue, 8u);
    // The schema read is remembered for the class and reported only while a record is read.
    EXPECT_EQ(AsSen(first.created.get())->m_schemaSeen, 2u);
    EXPECT_EQ(AsSen(second.created.get())->m_schemaSeen, 2u);
    EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);
    // Storing uses the schema of the class itself, 1, and not the 2 that was read. Loading and
    // storing this file changes its schema field and leaves the rest as it was.
    EXPECT_EQ(Hex(StoreBytes([&](CArchive& out) {
                out.WriteObject(first.created.get());
                out.WriteObject(second.created.get());
              })),
              Hex(NewClassTag("CDataSen", 1) + DWord(9) + Bytes({0x01, 0x80}) + DWord(8)));
  });
}

TEST(ArchiveObjectTest, TheObjectSchemaIsRestoredAfterANestedRecord) {
  // The tag of the line lies inside the record of the holder, so its schema 1 is read while the
  // record with schema 3 is still open.
  const std::string bytes = NewClassTag("CNest", 3) + NewClassTag("CDataSen", 1) + DWord(1);
  LoadBytes(bytes, [](CArchive& ar) {
    const CArchive::ReadResult read = ar.ReadObject();
    const CNest* nest = AsNest(read.created.get());
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->m_schemaSeen, 3u);
    EXPECT_EQ(AsSen(nest->Child())->m_schemaSeen, 1u);
    // A record may ask for its schema after reading a child. Without the restoring it would see
    // the 1 of the child or the value for no record, and could pick the wrong layout for its
    // remaining fields.
    EXPECT_EQ(nest->m_schemaAfterChild, 3u);
    EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);
  });
}

TEST(ArchiveObjectTest, AListIsAnObjectOfTheUnversionedClassCObList) {
  CObList inner;
  inner.AddTail(std::make_unique<CDataSen>(4));
  // Written with WriteObject, a list gets a class tag like any other object, here with schema 0,
  // and then the count and elements that Serialize writes. It takes numbers 1 and 2, so the class
  // of the line inside is 3.
  const std::string expected =
      NewClassTag("CObList", 0) + Bytes({0x01, 0x00}) + NewClassTag("CDataSen") + DWord(4);
  EXPECT_EQ(Hex(StoreBytes([&](CArchive& ar) { ar.WriteObject(&inner); })), Hex(expected));
  LoadBytes(expected, [](CArchive& ar) {
    const CArchive::ReadResult read = ar.ReadObject();
    ASSERT_NE(read.get(), nullptr);
    ASSERT_EQ(read.get()->GetRuntimeClass(), &CObList::classCObList);
    const auto* list = static_cast<const CObList*>(read.get());
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(AsSen(list->GetAt(0))->m_dwValue, 4u);
  });
}

// Every way a tag can fail, with its cause, path, offset and message. A line (class 1,
// object 2) takes the first 18 bytes where a case needs numbers to exist.
TEST(ArchiveObjectTest, EveryBadTagFailsWithItsCauseAndOffset) {
  // 14 bytes of class tag and 4 of value, which is why a bad tag placed after it is reported at
  // byte 18.
  const std::string line = NewClassTag("CDataSen") + DWord(1);
  // 63 bytes is the longest name that is still looked up and quoted in the message. One byte more
  // is refused by its length alone.
  const std::string name63(63, 'A');
  struct Case {
    const char* name;
    std::string bytes;
    CArchiveException::Cause cause;
    // For a bad number, class or schema this is where the tag starts, even if the fault lies
    // further in. For an end of file it is where the read that ran short began: after FF FF 01
    // that is byte 2, the start of the schema.
    uint64_t offset;
    std::string message;
  };
  // The long tags are a DWORD, low byte first: 00 00 01 00 is object 65536, and 00 00 00 80 is bit
  // 31 with class number 0. Number 0 is an error only in a class tag, as an object tag of 0 means
  // null. A name cut short by the end of the file counts as badClass, unlike the other cases that
  // run out of bytes.
  const Case cases[] = {
      {"class number 0", Bytes({0x00, 0x80}), CArchiveException::badIndex, 0,
       "class number 0 not yet assigned at byte 0"},
      {"class number not assigned", line + Bytes({0x03, 0x80}), CArchiveException::badIndex, 18,
       "class number 3 not yet assigned at byte 18"},
      {"object number not assigned", line + Bytes({0x03, 0x00}), CArchiveException::badIndex, 18,
       "object number 3 not yet assigned at byte 18"},
      {"long object number not assigned", Bytes({0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}),
       CArchiveException::badIndex, 0, "object number 65536 not yet assigned at byte 0"},
      {"long class number 0", Bytes({0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}),
       CArchiveException::badIndex, 0, "class number 0 not yet assigned at byte 0"},
      {"object tag naming a class", line + Bytes({0x01, 0x00}), CArchiveException::badIndex, 18,
       "number 1 names a class where an object is expected at byte 18"},
      {"class tag naming an object", line + Bytes({0x02, 0x80}), CArchiveException::badIndex, 18,
       "number 2 names an object where a class is expected at byte 18"},
      {"long class tag naming an object", line + Bytes({0xFF, 0x7F, 0x02, 0x00, 0x00, 0x80}),
       CArchiveException::badIndex, 18,
       "number 2 names an object where a class is expected at byte 18"},
      {"unregistered class name", NewClassTag("CDataFoo"), CArchiveException::badClass, 0,
       "unknown class name \"CDataFoo\" at byte 0"},
      {"name differing in case", line + NewClassTag("CDATASEN"), CArchiveException::badClass, 18,
       "unknown class name \"CDATASEN\" at byte 18"},
      {"name with control bytes", NewClassTag("CData\n\""), CArchiveException::badClass, 0,
       "unknown class name \"CData\\x0A\\x22\" at byte 0"},
      {"name of 63 bytes", NewClassTag(name63), CArchiveException::badClass, 0,
       "unknown class name \"" + name63 + "\" at byte 0"},
      {"name of 64 bytes", NewClassTag(name63 + "A"), CArchiveException::badClass, 0,
       "class name of 64 bytes at byte 0"},
      {"name cut short by the end", Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}) + "CDat",
       CArchiveException::badClass, 0, "class name cut short by the end of the file at byte 0"},
      {"unversioned class with another schema", line + NewClassTag("CObList", 1),
       CArchiveException::badSchema, 18, "class \"CObList\" with schema 1 instead of 0 at byte 18"},
      {"end of file in the tag", Bytes({0xFF}), CArchiveException::endOfFile, 0,
       "unexpected end of file at byte 0"},
      {"end of file in the schema", Bytes({0xFF, 0xFF, 0x01}), CArchiveException::endOfFile, 2,
       "unexpected end of file at byte 2"},
      {"end of file in the long number", Bytes({0xFF, 0x7F, 0x01}), CArchiveException::endOfFile, 2,
       "unexpected end of file at byte 2"},
      {"end of file in the record", NewClassTag("CDataSen") + Bytes({0x0A, 0x00}),
       CArchiveException::endOfFile, 14, "unexpected end of file at byte 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = LoadFailure(c.bytes, ReadObjectsUntilFailure);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_cause, c.cause);
    // An end of file carries an empty path, while the other causes in this table name the drawing.
    EXPECT_EQ(failure->m_strFileName, c.cause == CArchiveException::endOfFile ? "" : kDrawingPath);
    EXPECT_EQ(failure->m_offset, c.offset);
    // The message is a std::string because one case builds it from name63; comparing it with
    // what() therefore compares the text and not the pointers.
    EXPECT_EQ(failure->what(), c.message);
  }
}

TEST(ArchiveObjectTest, WritingAnObjectWithoutSchemaIsNotSupported) {
  const CUnstorable unstorable;
  // File and archive are set up by hand so that the file can still be examined after the
  // exception.
  jww::MemoryFile file(kDrawingPath);
  CArchive ar(file, CArchive::store, 4096, ToyRegistry());
  try {
    ar.WriteObject(&unstorable);
    ADD_FAILURE() << "an object without schema was written";
  } catch (const jww::CNotSupportedException& failure) {
    EXPECT_STREQ(failure.what(), "class \"CUnstorable\" cannot be stored at byte 0");
  }
  // Closing first brings out anything the archive still holds, so the empty file shows that the
  // refused object left no part of a tag behind.
  ar.Close();
  EXPECT_EQ(file.Bytes(), "");
}

TEST(ArchiveObjectTest, NumbersFrom0x3FFFFFFEFailWhenStoring) {
  const CDataSen first(1);
  const CDataSen second(2);
  const CDataSen third(3);
  jww::MemoryFile file(kDrawingPath);
  CArchive ar(file, CArchive::store, 4096, ToyRegistry());
  // The first object uses two numbers, one for its class and one for itself, and the second uses
  // one. That makes the third the first to need 0x3FFFFFFE.
  ArchiveTestAccess::SetNextNumber(ar, 0x3FFFFFFB);
  ar.WriteObject(&first);   // class 0x3FFFFFFB, object 0x3FFFFFFC
  ar.WriteObject(&second);  // object 0x3FFFFFFD
  try {
    ar.WriteObject(&third);  // would be 0x3FFFFFFE
    ADD_FAILURE() << "number 0x3FFFFFFE was given out";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::badIndex);
    EXPECT_EQ(failure.m_strFileName, kDrawingPath);
    // 18 bytes for the first object and 10 for the second, a long class tag of 6 and a value of 4.
    // The third fails before any of its bytes are written, as the file contents below confirm.
    EXPECT_EQ(failure.m_offset, 28u);
    EXPECT_STREQ(failure.what(), "too many classes and objects in one file at byte 28");
  }
  ar.Close();
  // The class reference of the second object is 0x80000000 OR 0x3FFFFFFB = 0xBFFFFFFB, stored low
  // byte first.
  EXPECT_EQ(Hex(file.Bytes()), Hex(NewClassTag("CDataSen") + DWord(1) +
                                   Bytes({0xFF, 0x7F, 0xFB, 0xFF, 0xFF, 0xBF}) + DWord(2)));
}

TEST(ArchiveObjectTest, NumbersFrom0x3FFFFFFEFailWhenLoading) {
  const std::string bytes = NewClassTag("CDataSen") + DWord(1);
  // Starting at 0x3FFFFFFD the class still gets a number and its object is refused; starting at
  // 0x3FFFFFFE the class itself is refused. Both are reported at byte 0, where the tag they share
  // begins.
  for (const uint32_t next : {0x3FFFFFFDu, 0x3FFFFFFEu}) {
    SCOPED_TRACE(next);
    jww::MemoryFile file(kDrawingPath, bytes);
    CArchive ar(file, CArchive::load, 4096, ToyRegistry());
    ArchiveTestAccess::SetNextNumber(ar, next);
    try {
      ar.ReadObject();
      ADD_FAILURE() << "number 0x3FFFFFFE was given out";
    } catch (const CArchiveException& failure) {
      EXPECT_EQ(failure.m_cause, CArchiveException::badIndex);
      EXPECT_EQ(failure.m_strFileName, kDrawingPath);
      EXPECT_EQ(failure.m_offset, 0u);
    }
  }
}

}  // namespace
}  // namespace tav1::test
