// A drawing's file as the codec reads and writes it: a file that cannot be opened, a read and a
// write that fail become the load's and the save's failures in the platform's words; the file
// is named as the caller named it, has the length it had when opened, and reads from its
// beginning again when a quick look hands the drawing to the full load.
#include "memo/drawing_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "format/drawing_slot.h"
#include "format/memory_file.h"
#include "tests/support/call_faults.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_env.h"
#include "tests/support/memory_env.h"

namespace tav1::test {
namespace {

std::string SmallDrawing() {
  DrawingRecipe recipe;
  recipe.memo = "one\r\ntwo";
  recipe.entities = 40;
  recipe.blocks = 2;
  return GenerateDrawingBytes(recipe);
}

TEST(DrawingFile, AFileThatCannotBeOpenedIsAnOpenFailureInThePlatformsWords) {
  MemoryEnv env;
  env.MakeFolders("/w/folder.jww");
  const struct {
    const char* name;
    std::string path;
    const char* words;
  } cases[] = {
      {"missing", "/w/missing.jww", "No such file or directory"},
      {"a folder", "/w/folder.jww", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool read = false;
    const std::optional<jww::DrawingError> error = WithDrawingFile(env, c.path, [&](jww::CFile&) {
      read = true;
      return std::optional<jww::DrawingError>();
    });
    ASSERT_TRUE(error);
    EXPECT_FALSE(read);
    EXPECT_EQ(error->kind, jww::DrawingError::openFailed);
    EXPECT_EQ(error->message.rfind("cannot open for reading: ", 0), 0u) << error->message;
    EXPECT_NE(error->message.find(c.words), std::string::npos) << error->message;
  }
}

TEST(DrawingFile, AFailedReadIsTheLoadsFailureAndAFailedWriteTheSaves) {
  MemoryEnv memory;
  memory.MakeFolders("/w");
  memory.WriteFile("/w/a.jww", SmallDrawing());
  FaultyEnv env(memory);

  jww::DrawingSlot slot;
  env.fault = FailNth(Is("read", Named("a.jww")), 1);
  std::optional<jww::DrawingError> error =
      WithDrawingFile(env, "/w/a.jww", [&](jww::CFile& file) { return slot.LoadFrom(file); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, jww::DrawingError::readFailed);
  EXPECT_NE(error->message.find("(injected)"), std::string::npos) << error->message;

  env.fault = nullptr;
  ASSERT_FALSE(
      WithDrawingFile(env, "/w/a.jww", [&](jww::CFile& file) { return slot.LoadFrom(file); }));
  platform::Result<std::unique_ptr<platform::File>> made = env.CreateNew("/w/b.jww");
  ASSERT_TRUE(made);
  DrawingFile out(**made, "/w/b.jww", 0);
  env.fault = FailNth(Is("write", Named("b.jww")), 1);
  error = slot.SaveTo(out);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, jww::DrawingError::writeFailed);
  EXPECT_NE(error->message.find("(injected)"), std::string::npos) << error->message;
}

TEST(DrawingFile, IsNamedAsGivenKnowsItsLengthAndReadsFromItsBeginningAgain) {
  const std::string whole = SmallDrawing();
  // Cut inside its lists: the quick check cannot vouch for it, and the full load, from the
  // beginning again, words the failure.
  const std::string cut = whole.substr(0, whole.size() - 5);
  MemoryEnv env;
  env.MakeFolders("/w");
  env.WriteFile("/w/cut.jww", cut);

  jww::DrawingSlot quick;
  const std::optional<jww::DrawingError> checked =
      WithDrawingFile(env, "/w/./cut.jww", [&](jww::CFile& file) {
        EXPECT_EQ(file.GetFilePath(), "/w/./cut.jww");
        EXPECT_EQ(file.GetLength(), cut.size());
        return quick.LoadHeader(file);
      });
  jww::DrawingSlot full;
  jww::MemoryFile inMemory("cut.jww", cut);
  const std::optional<jww::DrawingError> loaded = full.LoadFrom(inMemory);
  ASSERT_TRUE(checked && loaded);
  EXPECT_EQ(checked->kind, jww::DrawingError::readFailed);
  EXPECT_EQ(checked->message, loaded->message);
}

}  // namespace
}  // namespace tav1::test
