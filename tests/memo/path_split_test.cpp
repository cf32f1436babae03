/*
 * Checks three things about drawing names: cutting a path into folder and file name, telling
 * whether a name is already in a table, and sorting names with their digit runs read as numbers.
 * The static_asserts come first and are settled at compile time, so a loosened constructor or
 * field type stops the build before a test can run. The tests after them build their rows and
 * strings in memory and open no drawing. Split results and name lookups both work on MemoEntry
 * rows, while the sort order takes plain strings.
 */
#include "memo/path_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "memo/add_files.h"
#include "memo/execute.h"
#include "memo/restore.h"
#include "memo/sjis_text.h"
#include "tests/support/memo_text_printers.h"

namespace tav1 {
namespace {

// A path is neither a plain string (a message, a table cell) nor memo text: each crossing is
// written out, and a path cannot reach a memo line or the other way round.
static_assert(!std::is_convertible_v<std::string, DrawingPath>);
static_assert(!std::is_convertible_v<const char*, DrawingPath>);
static_assert(!std::is_convertible_v<DrawingPath, std::string>);
static_assert(!std::is_assignable_v<DrawingPath&, std::string>);
static_assert(!std::is_constructible_v<SjisText, DrawingPath>);
static_assert(!std::is_constructible_v<DrawingPath, SjisText>);
static_assert(!std::is_assignable_v<SjisText&, DrawingPath>);
// A false answer can come from any argument, so the other three types have to keep fitting
// AddFiles for this line to say something about the vector of strings.
static_assert(!std::is_invocable_v<decltype(AddFiles), CTav1Doc&, std::vector<std::string>,
                                   AddRules, AddCallbacks>);
// The call depends on a template parameter, so one that does not compile makes the concept false.
// Written outside a template, the same call would be a hard error.
template <typename Path>
concept RestorableFrom = requires(platform::Env& env, Path path) {
  RestoreFromBackup(env, path, false);
};
// The accepted type is checked beside the refused one: it shows that the call itself is well
// formed and that std::string fails because of its type.
static_assert(RestorableFrom<DrawingPath>);
static_assert(!RestorableFrom<std::string>);
static_assert(std::is_same_v<decltype(MemoEntry::path), DrawingPath>);
static_assert(std::is_same_v<decltype(RowResult::backupPath), std::optional<DrawingPath>>);

// The separator is given by hand, so backslash paths are checked on every platform. In
// "C:\\\x95\x5C\\a.jww" the byte 5C stands at offsets 2, 4 and 5; offset 4 is the second half of a
// character, so the cut falls after offset 5.
TEST(PathSplitTest, SplitsAtTheLastRealSeparator) {
  const struct {
    const char* name;
    std::string path;
    char separator;
    std::string folder;
    std::string fileName;
  } cases[] = {
      {"native path", "/home/u/plans/a.jww", '/', "/home/u/plans/", "a.jww"},
      {"no separator", "a.jww", '/', "", "a.jww"},
      {"root", "/a.jww", '/', "/", "a.jww"},
      {"separator at end", "/home/u/", '/', "/home/u/", ""},
      // UTF-8 names: a plain byte search, the multi-byte characters never hold '/'.
      {"UTF-8 folder",
       "/d/\xE5\x9B\xB3\xE9\x9D\xA2/\xE5\x9B\xB3"
       "1.jww",
       '/', "/d/\xE5\x9B\xB3\xE9\x9D\xA2/",
       "\xE5\x9B\xB3"
       "1.jww"},
      {"backslash path", "C:\\Data\\a.jww", '\\', "C:\\Data\\", "a.jww"},
      // 表 (95 5C) and ソ (83 5C) end in a 0x5C byte that is not a backslash.
      {"0x5C second byte in folder", "C:\\\x95\x5C\\a.jww", '\\', "C:\\\x95\x5C\\", "a.jww"},
      {"0x5C second byte in file name", "C:\\d\\\x83\x5C.jww", '\\', "C:\\d\\", "\x83\x5C.jww"},
      {"only 0x5C second bytes", "\x95\x5C\x83\x5C.jww", '\\', "", "\x95\x5C\x83\x5C.jww"},
      // Half-width katakana (A1..DF) are single bytes: the backslash after one is real.
      {"half-width katakana before separator", "C:\\\xB1\\a.jww", '\\', "C:\\\xB1\\", "a.jww"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoEntry row;
    row.path = DrawingPath(c.path);
    SplitPathAt(row, c.separator);
    EXPECT_EQ(row.folder, DrawingPath(c.folder));
    EXPECT_EQ(row.fileName, DrawingPath(c.fileName));
    EXPECT_EQ(row.path, DrawingPath(c.path));
    // The separator stays with the folder, so the two parts joined give the path back with no byte
    // lost or doubled.
    EXPECT_EQ(row.folder.Utf8() + row.fileName.Utf8(), row.path.Utf8());
  }
}

// Two separators in the path tell a cut at the last one from a cut at the first.
TEST(PathSplitTest, SplitPathUsesThisPlatformsSeparator) {
  MemoEntry row;
  row.path = DrawingPath(std::string("x") + kPathSeparator + "y" + kPathSeparator + "z.jww");
  SplitPath(row);
  EXPECT_EQ(row.folder, DrawingPath(std::string("x") + kPathSeparator + "y" + kPathSeparator));
  EXPECT_EQ(row.fileName, DrawingPath("z.jww"));
}

TEST(PathSplitTest, FileNamesAreComparedByExactBytes) {
  // Only the file names are set, so the answers cannot rest on a path or folder.
  std::vector<MemoEntry> entries(2);
  entries[0].fileName = DrawingPath("A.jww");
  entries[1].fileName = DrawingPath("b.jww");
  const struct {
    const char* fileName;
    bool isNew;
  } cases[] = {{"A.jww", false}, {"b.jww", false}, {"a.jww", true},
               {"B.jww", true},  {"A.jww ", true}, {"A.JWW", true}};
  for (const auto& c : cases) {
    MemoEntry row;
    row.fileName = DrawingPath(c.fileName);
    EXPECT_EQ(TableFileNames(entries).IsNewFileName(row), c.isNew) << c.fileName;
  }
  MemoEntry any;
  any.fileName = DrawingPath("A.jww");
  EXPECT_TRUE(TableFileNames({}).IsNewFileName(any));
  // A name counts as known as soon as it is added, without building the table's names again.
  TableFileNames growing({});
  growing.Add(any);
  EXPECT_FALSE(growing.IsNewFileName(any));
}

// A digit run is weighed as a whole: in "a9b" and "a10a", 9 against 10 decides before b and a are
// reached.
TEST(PathSplitTest, NaturalOrderComparesNumbersByValue) {
  const struct {
    std::string a;
    std::string b;
  } lessCases[] = {
      {"2.jww", "10.jww"},
      {"\x90\x7D"
       "2.jww",
       "\x90\x7D"
       "10.jww"},  // 図2 before 図10
      {"a9b", "a10a"},
      {"a1b2", "a1b10"},
      {"a", "a1"},
      {"a.jww", "b.jww"},
      {"A.jww", "a.jww"},                                   // bytes decide outside numbers
      {"a02", "a2"},                                        // equal values: byte order settles it
      {"x99999999999999999999", "x100000000000000000000"},  // beyond any integer type
      {"z", "\x90\x7D"},                                    // bytes compare unsigned
  };
  for (const auto& c : lessCases) {
    SCOPED_TRACE(c.a + " < " + c.b);
    EXPECT_TRUE(NaturalLess(c.a, c.b));
    // Both directions are checked because std::sort needs a strict order. Were "a02" and "a2"
    // merely equal, their order after sorting would be left open.
    EXPECT_FALSE(NaturalLess(c.b, c.a));
  }
  EXPECT_FALSE(NaturalLess("a10", "a10"));

  std::vector<std::string> names = {"p10.jww", "p9.jww", "p1.jww", "q.jww", "p100.jww", "p2.jww"};
  // Plain byte order would put p10.jww and p100.jww before p2.jww.
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"p1.jww", "p2.jww", "p9.jww", "p10.jww", "p100.jww",
                                             "q.jww"}));
}

}  // namespace
}  // namespace tav1
