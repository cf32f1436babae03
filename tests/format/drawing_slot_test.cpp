// The drawing slot: a whole file's layout (header, entity list, block list, trailing bytes),
// loads that fail to open or fail part-way, the destruction of the previous drawing, and
// saves that fail at any point leaving the target file as it was.
#include "format/drawing_slot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "format/archive.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_sunpou.h"
#include "format/memory_file.h"
#include "tests/format/entity_test_support.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_file_services.h"
#include "tests/support/temp_dir.h"

namespace jww {
namespace {

using tav1::test::BuildHeader;
using tav1::test::ByteWriter;
using tav1::test::DrawingRecipe;
using tav1::test::FaultyFileServices;
using tav1::test::GenerateDrawingBytes;
using tav1::test::Header;
using tav1::test::TempDir;
using tav1::test::entity::AppendBase;

std::string SaveToMemory(DrawingSlot& slot) {
  MemoryFile file;
  EXPECT_EQ(slot.SaveTo(file), std::nullopt);
  return file.Bytes();
}

std::optional<DrawingError> LoadFromMemory(DrawingSlot& slot, const std::string& bytes) {
  MemoryFile file("drawing.jww", bytes);
  return slot.LoadFrom(file);
}

std::string HeaderSnapshot(CKiso& kiso) {
  MemoryFile file;
  CArchive ar(file, CArchive::store);
  kiso.Serialize(ar);
  ar.Close();
  return file.Bytes();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Version 300: a header, an entity list of a line and a text, a block list of one empty
// definition.
std::string SmallDrawing() {
  ByteWriter b;
  b.Raw(BuildHeader(Header(300).WithMemo("line1\r\nline2").WithReserved(4)).bytes);
  b.Word(2);
  b.NewClass("CDataSen");
  AppendBase(b, 300, 1, 1);
  b.Double(1).Double(2).Double(3).Double(4);
  b.NewClass("CDataMoji");
  AppendBase(b, 300, 1, 1);
  b.Double(0).Double(0).Double(0).Double(0).DWord(0).Double(0).Double(0).Double(0).Double(0);
  b.Str("").Str("text");
  b.Word(1);
  b.NewClass("CDataList");
  AppendBase(b, 300, 1, 1);
  b.DWord(1).DWord(0).DWord(0).Str("").Word(0);
  return b.str();
}

TEST(DrawingLayout, EmptyDrawingIsTheHeaderAndTwoZeroCounts) {
  DrawingSlot slot;
  slot.kiso.m_nVersion = 230;
  const std::string saved = SaveToMemory(slot);
  ASSERT_EQ(saved.size(), 4137u + 4u);
  EXPECT_EQ(saved.substr(4137), std::string(4, '\0'));

  DrawingSlot other;
  EXPECT_EQ(LoadFromMemory(other, saved), std::nullopt);
  EXPECT_TRUE(other.entityList.IsEmpty());
  EXPECT_TRUE(other.blockList.IsEmpty());
  EXPECT_EQ(other.kiso.m_nVersion, 230u);
}

TEST(DrawingLayout, HeaderEntitiesAndBlocksLoadInOrderAndSaveBack) {
  const std::string bytes = SmallDrawing();
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, bytes), std::nullopt);
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
  ASSERT_EQ(slot.entityList.GetCount(), 2u);
  EXPECT_NE(dynamic_cast<CDataSen*>(slot.entityList.GetAt(0)), nullptr);
  EXPECT_EQ(dynamic_cast<CData*>(slot.entityList.GetAt(1))->GetMoji(), "text");
  ASSERT_EQ(slot.blockList.GetCount(), 1u);
  EXPECT_NE(dynamic_cast<CDataList*>(slot.blockList.GetAt(0)), nullptr);
  EXPECT_TRUE(slot.trailingBytes.empty());
  EXPECT_EQ(SaveToMemory(slot), bytes);
}

TEST(DrawingLayout, NewMemoChangesOnlyTheMemoString) {
  const std::string bytes = SmallDrawing();
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, bytes), std::nullopt);
  slot.kiso.m_strMemo = std::string(400, 'M');
  std::string expected = bytes;
  expected.replace(12, 1 + 12, ByteWriter().Str(std::string(400, 'M')).str());
  EXPECT_EQ(SaveToMemory(slot), expected);
}

TEST(DrawingLayout, TrailingBytesAreKeptAndWrittenBack) {
  for (const size_t trailerSize : {size_t{1}, size_t{9}, size_t{4096}, size_t{10000}}) {
    SCOPED_TRACE(trailerSize);
    std::string trailer(trailerSize, '\0');
    for (size_t i = 0; i < trailerSize; ++i) trailer[i] = static_cast<char>(i * 7);
    DrawingSlot slot;
    ASSERT_EQ(LoadFromMemory(slot, SmallDrawing() + trailer), std::nullopt);
    EXPECT_EQ(slot.trailingBytes, trailer);
    EXPECT_EQ(slot.entityList.GetCount(), 2u);
    EXPECT_EQ(SaveToMemory(slot), SmallDrawing() + trailer);

    // The next drawing without a trailer drops it.
    ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);
    EXPECT_TRUE(slot.trailingBytes.empty());
  }
}

TEST(DrawingLayout, TheSlotsHeaderGovernsLoadAndSave) {
  DrawingSlot slot;
  CKiso stray;  // takes g_pKiso
  stray.m_nVersion = 200;
  ASSERT_EQ(g_pKiso, &stray);
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);  // version 300 records
  EXPECT_EQ(g_pKiso, &slot.kiso);

  g_pKiso = &stray;
  slot.kiso.m_nVersion = 420;
  slot.entityList.AddTail(std::make_unique<CDataSunpou>());
  const std::string saved = SaveToMemory(slot);
  EXPECT_EQ(g_pKiso, &slot.kiso);
  // A 420 header (14095 + memo), the line and the text with pen widths, then the dimension
  // in its 420 form: own base 15 + line 47 + text 85 + mode 2 + two lines 94 + four points
  // 140, after its 17-byte tag.
  const size_t header = 14095 + 12;
  const size_t entities = 2 + (14 + 47) + (15 + 15 + 68 + 1 + 5) + (17 + 383);
  const size_t blocks = 2 + 15 + 15 + 12 + 1 + 2;
  EXPECT_EQ(saved.size(), header + entities + blocks);
}

TEST(DrawingLoad, MissingFileFailsToOpenWithListsEmptiedAndHeaderKept) {
  TempDir dir;
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);
  const std::string headerBefore = HeaderSnapshot(slot.kiso);
  const std::string magicBefore = slot.kiso.m_strMagic;

  const std::optional<DrawingError> error =
      slot.Load(dir.PathOf("missing.jww"), FileServices::Native());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind, DrawingError::openFailed);
  EXPECT_FALSE(error->message.empty());
  EXPECT_TRUE(slot.entityList.IsEmpty());
  EXPECT_TRUE(slot.blockList.IsEmpty());
  EXPECT_EQ(HeaderSnapshot(slot.kiso), headerBefore);
  EXPECT_EQ(slot.kiso.m_strMagic, magicBefore);
}

TEST(DrawingLoad, FailuresWhileReadingAreReadFailed) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::string whole = SmallDrawing();
  ByteWriter unknownClass;
  unknownClass.Raw(BuildHeader(Header(300)).bytes).Word(1).NewClass("CDataXyz");
  ByteWriter badReference;
  badReference.Raw(BuildHeader(Header(300)).bytes).Word(1).Word(0x0005);
  const Case cases[] = {
      {"empty file", ""},
      {"too short for a header", std::string("JwwData.\x2C\x01\x00\x00", 12)},
      {"cut inside the block list", whole.substr(0, whole.size() - 3)},
      {"unregistered class", unknownClass.str()},
      {"reference to an object not read", badReference.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DrawingSlot slot;
    const std::optional<DrawingError> error = LoadFromMemory(slot, c.bytes);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, DrawingError::readFailed);
    EXPECT_FALSE(error->message.empty());
  }
}

TEST(DrawingLoad, CutInsideTheEntityListKeepsTheEntitiesBeforeTheCut) {
  const std::string whole = SmallDrawing();
  const size_t entityList = BuildHeader(Header(300).WithMemo("line1\r\nline2")).bytes.size();
  const size_t afterLine = entityList + 2 + 14 + 45;
  DrawingSlot slot;
  const std::optional<DrawingError> error = LoadFromMemory(slot, whole.substr(0, afterLine + 20));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind, DrawingError::readFailed);
  ASSERT_EQ(slot.entityList.GetCount(), 1u);
  EXPECT_NE(dynamic_cast<CDataSen*>(slot.entityList.GetAt(0)), nullptr);
  EXPECT_TRUE(slot.blockList.IsEmpty());
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
}

int g_destroyed = 0;
class CountedLine : public CDataSen {
 public:
  ~CountedLine() override { ++g_destroyed; }
};

// Native services that note how many counted objects were gone when a file was opened.
class ObservingServices : public FileServices {
 public:
  std::unique_ptr<CFile> OpenForReading(const std::string& path) override {
    destroyedAtOpen.push_back(g_destroyed);
    return Native().OpenForReading(path);
  }
  using FileServices::CreateReplacement;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::string& path,
                                                     const jww::ReplaceOptions& options) override {
    return Native().CreateReplacement(path, options);
  }
  jww::FileStatus CreateDirectory(const std::string& path) override {
    return Native().CreateDirectory(path);
  }
  jww::FileStatus CopyFile(const std::string& from, const std::string& to,
                           const std::optional<jww::FileIdentity>& expected) override {
    return Native().CopyFile(from, to, expected);
  }
  bool IsDirectory(const std::string& path) override { return Native().IsDirectory(path); }
  jww::FileStatus Inspect(const std::string& path, jww::FileInfo& info) override {
    return Native().Inspect(path, info);
  }
  jww::FileStatus PlanRewrite(const std::string& path, jww::RewritePlan& plan) override {
    return Native().PlanRewrite(path, plan);
  }
  jww::FileStatus CheckCanCreateIn(const std::string& folder) override {
    return Native().CheckCanCreateIn(folder);
  }
  bool Interrupted() override { return Native().Interrupted(); }

  std::vector<int> destroyedAtOpen;
};

TEST(DrawingLoad, SecondLoadDestroysTheFirstDrawingBeforeOpening) {
  TempDir dir;
  const std::string path = dir.PathOf("small.jww");
  TempDir::WriteBytes(path, SmallDrawing());

  for (const bool secondExists : {true, false}) {
    SCOPED_TRACE(secondExists);
    g_destroyed = 0;
    DrawingSlot slot;
    slot.entityList.AddTail(std::make_unique<CountedLine>());
    slot.entityList.AddTail(std::make_unique<CountedLine>());
    auto definition = std::make_unique<CDataList>();
    definition->m_listData.AddTail(std::make_unique<CountedLine>());
    slot.blockList.AddTail(std::move(definition));

    ObservingServices files;
    slot.Load(secondExists ? path : dir.PathOf("absent.jww"), files);
    ASSERT_EQ(files.destroyedAtOpen.size(), 1u);
    EXPECT_EQ(files.destroyedAtOpen[0], 3);
    EXPECT_EQ(slot.entityList.GetCount(), secondExists ? 2u : 0u);
  }
}

TEST(DrawingLoadHeader, KeepsOnlyTheHeaderAndRefusesToSaveUntilAFullLoad) {
  TempDir dir;
  const std::string path = dir.PathOf("drawing.jww");
  TempDir::WriteBytes(path, SmallDrawing() + "tail");
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);  // a drawing to replace

  ASSERT_EQ(slot.LoadHeader(path, FileServices::Native()), std::nullopt);
  EXPECT_TRUE(slot.HoldsHeaderOnly());
  EXPECT_EQ(slot.kiso.m_strMemo, "line1\r\nline2");
  EXPECT_EQ(slot.kiso.m_nVersion, 300u);
  EXPECT_TRUE(slot.entityList.IsEmpty());
  EXPECT_TRUE(slot.blockList.IsEmpty());
  EXPECT_TRUE(slot.trailingBytes.empty());

  // Saving now would write a drawing without its entities: refused before any file is made.
  const std::optional<DrawingError> refused = slot.Save(path, FileServices::Native());
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->kind, DrawingError::writeFailed);
  EXPECT_EQ(TempDir::ReadBytes(path), SmallDrawing() + "tail");
  EXPECT_EQ(FolderEntries(dir.Folder()), std::vector<std::string>{"drawing.jww"});
  MemoryFile memory;
  EXPECT_TRUE(slot.SaveTo(memory).has_value());
  EXPECT_TRUE(memory.Bytes().empty());

  ASSERT_EQ(slot.Load(path, FileServices::Native()), std::nullopt);
  EXPECT_FALSE(slot.HoldsHeaderOnly());
  EXPECT_EQ(SaveToMemory(slot), SmallDrawing() + "tail");
}

TEST(DrawingLoadHeader, FailsAsTheLoadFails) {
  TempDir dir;
  DrawingSlot slot;
  const std::optional<DrawingError> missing =
      slot.LoadHeader(dir.PathOf("missing.jww"), FileServices::Native());
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->kind, DrawingError::openFailed);
  EXPECT_FALSE(slot.HoldsHeaderOnly());

  // A header-only read that fails leaves nothing that could be saved by mistake either.
  const std::string cut = dir.PathOf("cut.jww");
  TempDir::WriteBytes(cut, SmallDrawing().substr(0, SmallDrawing().size() - 3));
  const std::optional<DrawingError> quick = slot.LoadHeader(cut, FileServices::Native());
  DrawingSlot full;
  const std::optional<DrawingError> loaded = full.Load(cut, FileServices::Native());
  ASSERT_TRUE(quick.has_value() && loaded.has_value());
  EXPECT_EQ(quick->kind, DrawingError::readFailed);
  EXPECT_EQ(quick->message, loaded->message);
  EXPECT_FALSE(slot.HoldsHeaderOnly());
}

TEST(DrawingSave, WritesTheFileAndReplacesAnExistingOne) {
  TempDir dir;
  const std::string path = dir.PathOf("drawing.jww");
  TempDir::WriteBytes(path, std::string(100000, 'x'));
  DrawingSlot slot;
  ASSERT_EQ(LoadFromMemory(slot, SmallDrawing()), std::nullopt);
  EXPECT_EQ(slot.Save(path, FileServices::Native()), std::nullopt);
  EXPECT_EQ(TempDir::ReadBytes(path), SmallDrawing());
  EXPECT_EQ(FolderEntries(dir.Folder()), std::vector<std::string>{"drawing.jww"});

  DrawingSlot again;
  EXPECT_EQ(again.Load(path, FileServices::Native()), std::nullopt);
  EXPECT_EQ(again.entityList.GetCount(), 2u);
}

TEST(DrawingSave, FailureAtAnyPointLeavesTheTargetUnchanged) {
  DrawingRecipe recipe;
  recipe.entities = 300;
  recipe.memo = "old memo";
  const std::string original = GenerateDrawingBytes(recipe);
  ASSERT_GT(original.size(), 3u * 4096u);

  struct Case {
    const char* label;
    FaultyFileServices::Faults faults;
    DrawingError::Kind kind;
  };
  auto atByte = [](uint64_t offset) {
    FaultyFileServices::Faults f;
    f.failWriteAtByte = offset;
    return f;
  };
  auto atCall = [](size_t call) {
    FaultyFileServices::Faults f;
    f.failWriteCall = call;
    return f;
  };
  auto commit = [](FaultyFileServices::CommitStep step) {
    FaultyFileServices::Faults f;
    f.failCommit = step;
    return f;
  };
  FaultyFileServices::Faults create;
  create.failCreateReplacement = true;
  const Case cases[] = {
      {"first byte", atByte(0), DrawingError::writeFailed},
      {"inside the header", atByte(100), DrawingError::writeFailed},
      {"end of the first buffer", atByte(4095), DrawingError::writeFailed},
      {"start of the second buffer", atByte(4096), DrawingError::writeFailed},
      {"inside the entities", atByte(original.size() / 2), DrawingError::writeFailed},
      {"last byte", atByte(original.size() - 1), DrawingError::writeFailed},
      {"first write", atCall(1), DrawingError::writeFailed},
      {"second write", atCall(2), DrawingError::writeFailed},
      {"flush on commit", commit(FaultyFileServices::CommitStep::flush), DrawingError::writeFailed},
      {"rename on commit", commit(FaultyFileServices::CommitStep::rename),
       DrawingError::writeFailed},
      {"creating the replacement", create, DrawingError::openFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir.PathOf("target.jww");
    TempDir::WriteBytes(path, original);

    DrawingSlot slot;
    ASSERT_EQ(slot.Load(path, FileServices::Native()), std::nullopt);
    slot.kiso.m_strMemo = "new memo";
    FaultyFileServices files;
    files.faults = c.faults;
    const std::optional<DrawingError> error = slot.Save(path, files);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(files.counts().injected.size(), 1u);
    EXPECT_EQ(TempDir::ReadBytes(path), original);
    EXPECT_EQ(FolderEntries(dir.Folder()), std::vector<std::string>{"target.jww"});
    EXPECT_EQ(slot.kiso.m_strMemo, "new memo");  // the slot itself is untouched
  }
}

TEST(DrawingSave, FolderThatDoesNotExistFailsToOpen) {
  TempDir dir;
  DrawingSlot slot;
  slot.kiso.m_nVersion = 420;
  const std::optional<DrawingError> error =
      slot.Save(dir.PathOf("no-such-folder/drawing.jww"), FileServices::Native());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind, DrawingError::openFailed);
}

}  // namespace
}  // namespace jww
