// The protocol's path text: folders and names, the names of the files a run makes, and the
// paths a journal records relative to its own folder.
#include <gtest/gtest.h>

#include "durable/paths.h"

namespace durable {
namespace {

TEST(PathsTest, FolderAndNameOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  for (const Case& c : {Case{"/w/d.jww", "/w", "d.jww"}, Case{"d.jww", ".", "d.jww"},
                        Case{"/d.jww", "/", "d.jww"}, Case{"a/b/c", "a/b", "c"},
                        Case{"a//b", "a", "b"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(NameOf(c.path), c.name);
  }
}

// A relative path as the system writes it: with backslashes on Windows.
std::string Native(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

TEST(PathsTest, AJournalRecordsPathsRelativeToItsFolderAndTakesThemBack) {
  struct Case {
    const char* folder;
    const char* path;
    const char* relative;
  };
  for (const Case& c : {Case{"/w/Bak", "/w/d.jww", "../d.jww"}, Case{"/w/Bak", "/w/Bak/.k", ".k"},
                        Case{"/w/Bak", "/x/y/d.jww", "../../x/y/d.jww"},
                        Case{"/shared/Bak", "/w/d.jww", "../../w/d.jww"},
                        Case{"/", "/d.jww", "d.jww"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RelativeTo(c.folder, c.path), Native(c.relative));
    const std::string back = Resolve(c.folder, RelativeTo(c.folder, c.path));
    EXPECT_EQ(back, std::string(c.folder) + (std::string(c.folder) == "/" ? "" : Native("/")) +
                        Native(c.relative));
  }
}

TEST(PathsTest, MadeNamesAreHiddenMarkedAndCutAtACharactersBoundary) {
  EXPECT_EQ(MadeName("d1.jww", "00ff", "new"), ".d1.jww.tav1-00ff.new");
  // 199 ASCII bytes, then a three-byte character across the 200-byte limit: it is left out
  // whole.
  const std::string longName = std::string(199, 'a') + "図.jww";
  const std::string made = MadeName(longName, "1", "old");
  EXPECT_EQ(made, "." + std::string(199, 'a') + ".tav1-1.old");
}

}  // namespace
}  // namespace durable
