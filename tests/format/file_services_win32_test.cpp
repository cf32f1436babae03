// The Windows file services: paths with backslashes and drive letters, Japanese and other
// Unicode file names, a drawing another program holds open without sharing, the read-only
// attribute, and the replacement keeping the drawing's attributes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "format/exceptions.h"
#include "format/file_services.h"
#include "format/native_path.h"
#include "format/unicode_text.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

jww::FileServices& Files() { return jww::FileServices::Native(); }

// Copies UTF-16 units one for one, which works because wchar_t is 16 bits on Windows; a surrogate
// pair stays two units. The tests need this to call the wide Win32 functions on the UTF-8 paths
// they hold.
std::wstring Wide(const std::string& utf8) {
  const std::u16string units = jww::Utf16FromUtf8(utf8).value();
  return std::wstring(units.begin(), units.end());
}

// Reads through the services under test. A short read marks the test failed but does not stop it,
// while a failed open leaves as a CFileException, so callers must not use this on a file that is
// held open.
std::string ReadAll(const std::string& path) {
  std::unique_ptr<jww::CFile> file = Files().OpenForReading(path);
  std::string bytes(static_cast<size_t>(file->GetLength()), '\0');
  EXPECT_EQ(file->Read(bytes.data(), bytes.size()), bytes.size());
  file->Close();
  return bytes;
}

// Runs the whole create, write and commit sequence, also to make a file that does not exist yet.
// Exceptions from any of the three steps pass through, which the refusal tests rely on.
void Replace(const std::string& path, const std::string& bytes) {
  std::unique_ptr<jww::ReplacementFile> file = Files().CreateReplacement(path);
  file->Write(bytes.data(), bytes.size());
  file->Commit();
}

// The folder's path with backslashes only, as a Windows user writes it.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    // Changing single bytes is correct in UTF-8, where each byte of a multi-byte character is 0x80
    // or above and so can never equal a slash.
    if (c == '/') c = '\\';
  }
  return path;
}

// Counts direct children only, files and folders alike, whatever their names or attributes, so a
// forgotten temporary file raises the number.
size_t EntriesIn(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(jww::NativePath(folder))) {
    ++count;
  }
  return count;
}

TEST(FileServicesWin32Test, NamesInAnyScriptWithEitherSeparatorAndADriveLetterAreTheSameFile) {
  TempDir dir;
  // The last name matters for byte-wise path code: in code page 932 its characters are 83 5C, 95
  // 5C and 94 5C, and each 5C would be taken for a backslash if the name passed through that code
  // page.
  const std::string names[] = {
      "\xE5\x9B\xB3\xE9\x9D\xA2 1.jww",                     // 図面 1.jww
      "\xED\x95\x9C\xEA\xB8\x80.jww",                       // 한글.jww (no code page 932)
      "\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9.jww",             // 😀 été.jww (a surrogate pair)
      "\xE3\x82\xBD\xE8\xA1\xA8\xE8\x83\xBD.jww",           // ソ表能 (0x5C second bytes)
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string slashed = dir.PathOf(name);
    Replace(slashed, "first");
    const std::string backslashed = Backslashed(slashed);
    EXPECT_EQ(ReadAll(backslashed), "first");
    // Writing through the other spelling checks both directions: had the two spellings led to
    // different files, the slashed path would still read "first".
    Replace(backslashed, "second");
    EXPECT_EQ(ReadAll(slashed), "second");

    // The same file by its full path with a drive letter.
    wchar_t full[MAX_PATH * 4];
    ASSERT_GT(::GetFullPathNameW(Wide(backslashed).c_str(), MAX_PATH * 4, full, nullptr), 0u);
    // The cast relies on wchar_t and char16_t having the same 16-bit size here.
    const std::string withDrive = jww::Utf8FromUtf16(reinterpret_cast<const char16_t*>(full));
    // Stops the test before the indexing below; the shortest path with a drive root, such as
    // "C:\", has three bytes.
    ASSERT_GE(withDrive.size(), 3u);
    EXPECT_EQ(withDrive[1], ':');
    EXPECT_EQ(withDrive[2], '\\');
    EXPECT_EQ(ReadAll(withDrive), "second");

    jww::FileInfo bySlash;
    jww::FileInfo byDrive;
    ASSERT_TRUE(Files().Inspect(slashed, bySlash).IsOk());
    ASSERT_TRUE(Files().Inspect(withDrive, byDrive).IsOk());
    // Compares the identity of the files, not the path text, which differs between the two
    // spellings.
    EXPECT_TRUE(bySlash.identity.IsSameFile(byDrive.identity));
    EXPECT_EQ(bySlash.type, jww::FileInfo::Type::regular);
  }
  // Only the drawings: no temporary file stayed behind.
  EXPECT_EQ(EntriesIn(dir.Folder()), std::size(names));

  // Folders and copies under such names.
  const std::string folder = Backslashed(dir.PathOf("\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80"));
  ASSERT_TRUE(Files().CreateDirectory(folder).IsOk());
  EXPECT_TRUE(Files().IsDirectory(folder));
  // An existing folder comes back as a failed status, not as success and not as an exception.
  EXPECT_FALSE(Files().CreateDirectory(folder).IsOk());  // exists already
  const std::string copy = folder + "\\" + names[0];
  ASSERT_TRUE(Files().CopyFile(dir.PathOf(names[0]), copy).IsOk());
  EXPECT_EQ(ReadAll(copy), "second");
}

TEST(FileServicesWin32Test, ADrawingHeldOpenWithoutSharingFailsCleanlyAsInUse) {
  TempDir dir;
  const std::string path = dir.PathOf("held.jww");
  Replace(path, "old bytes");
  // Share mode 0 refuses other opens for reading, writing or deleting until this handle is closed.
  // It applies within one process too, so the test needs no second program.
  const HANDLE other = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);

  // A try block instead of EXPECT_THROW, because the cause, file name and message of the exception
  // are checked as well. The failure line is reached only if nothing was thrown.
  try {
    Files().OpenForReading(path);
    ADD_FAILURE() << "opened a file another program holds";
  } catch (const jww::CFileException& e) {
    EXPECT_EQ(e.m_cause, jww::CFileException::sharingViolation);
    EXPECT_EQ(e.m_strFileName, path);
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  try {
    Replace(path, "new bytes");
    ADD_FAILURE() << "replaced a file another program holds";
  } catch (const jww::CFileException& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  // Copying reports its failure through the returned status, unlike opening and replacing, which
  // throw.
  const jww::FileStatus copied = Files().CopyFile(path, dir.PathOf("copy.jww"));
  EXPECT_FALSE(copied.IsOk());
  ::CloseHandle(other);

  // Must come after the handle is closed, since this read would otherwise meet the same sharing
  // violation.
  EXPECT_EQ(ReadAll(path), "old bytes");
  EXPECT_EQ(EntriesIn(dir.Folder()), 1u);  // no temporary file, no copy
}

TEST(FileServicesWin32Test, TheReadOnlyAttributeRefusesARewriteAndAFolderIsNoFile) {
  TempDir dir;
  const std::string path = dir.PathOf("locked.jww");
  Replace(path, "kept");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));

  jww::FileInfo info;
  ASSERT_TRUE(Files().Inspect(path, info).IsOk());
  EXPECT_TRUE(info.readOnly);
  jww::RewritePlan plan;
  // Planning reports the refusal as a status before anything is written; the Replace below shows
  // that an attempt without a plan is refused too.
  const jww::FileStatus planned = Files().PlanRewrite(path, plan);
  EXPECT_EQ(planned.GetKind(), jww::FileStatus::accessDenied);
  EXPECT_NE(planned.Message().find("read-only"), std::string::npos) << planned.Message();
  EXPECT_THROW(Replace(path, "changed"), jww::CFileException);
  // The attribute bars writing, not reading. It is cleared afterwards because DeleteFile refuses a
  // read-only file.
  EXPECT_EQ(ReadAll(path), "kept");
  ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_THROW(Files().OpenForReading(dir.Folder()), jww::CFileException);
  ASSERT_TRUE(Files().Inspect(dir.Folder(), info).IsOk());
  EXPECT_EQ(info.type, jww::FileInfo::Type::directory);
}

TEST(FileServicesWin32Test, AReplacementKeepsTheDrawingsAttributesAndIdentityChecks) {
  TempDir dir;
  const std::string path = dir.PathOf("kept.jww");
  Replace(path, "one");
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), attributes));

  jww::FileInfo before;
  ASSERT_TRUE(Files().Inspect(path, before).IsOk());
  {
    jww::ReplaceOptions options;
    // Ties the commit to the file as it was inspected, so this first replacement passes while the
    // file is still the one that held "one".
    options.expected = before.identity;
    std::unique_ptr<jww::ReplacementFile> file = Files().CreateReplacement(path, options);
    file->Write("two", 3);
    file->Commit();
  }
  EXPECT_EQ(ReadAll(path), "two");
  const DWORD after = ::GetFileAttributesW(Wide(path).c_str());
  // Masks the result because the file system may report further attributes that the test does not
  // set.
  EXPECT_EQ(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), attributes);

  // A file written since it was read is not replaced.
  {
    jww::ReplaceOptions options;
    // The same identity is now stale, since the commit above turned "one" into "two". Creating and
    // writing still succeed; the refusal comes at Commit.
    options.expected = before.identity;
    std::unique_ptr<jww::ReplacementFile> file = Files().CreateReplacement(path, options);
    file->Write("three", 5);
    EXPECT_THROW(file->Commit(), jww::CFileException);
  }
  EXPECT_EQ(ReadAll(path), "two");
  // The block's end has destroyed the uncommitted replacement, and its temporary file must be gone
  // with it.
  EXPECT_EQ(EntriesIn(dir.Folder()), 1u);
}

TEST(FileServicesWin32Test, ADrawingWithTwoHardLinksIsRewrittenInPlaceForBoth) {
  TempDir dir;
  const std::string path = dir.PathOf("a.jww");
  const std::string link = dir.PathOf("b.jww");
  Replace(path, "old");
  if (!::CreateHardLinkW(Wide(link).c_str(), Wide(path).c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links on this file system";
  }
  jww::RewritePlan plan;
  ASSERT_TRUE(Files().PlanRewrite(path, plan).IsOk());
  EXPECT_TRUE(plan.inPlace);
  // The count includes the drawing's own name: a.jww plus b.jww makes 2.
  EXPECT_EQ(plan.whyInPlace, "it has 2 hard links");

  jww::ReplaceOptions options;
  // Giving a new file the name a.jww would leave b.jww with the old bytes, so the existing file
  // itself has to be rewritten.
  options.inPlace = true;
  std::unique_ptr<jww::ReplacementFile> file = Files().CreateReplacement(path, options);
  file->Write("new bytes", 9);
  file->Commit();
  EXPECT_EQ(ReadAll(path), "new bytes");
  EXPECT_EQ(ReadAll(link), "new bytes");
}

// The replacements of a batch flushed together, off the caller's thread: each flushed once,
// committed afterwards without a second flush; one whose target changed meanwhile still
// refuses to commit, and dropping it leaves no file behind.
TEST(FileServicesWin32Test, ReplacementsFlushedTogetherCommitAndKeepTheirChecks) {
  TempDir dir;
  constexpr size_t kFiles = 12;
  std::vector<std::unique_ptr<jww::ReplacementFile>> files;
  std::vector<std::function<jww::FileStatus()>> jobs;
  // Sized before any job runs, so each job writes only its own element and the vector never
  // reallocates under another thread.
  std::vector<std::thread::id> ranOn(kFiles);
  for (size_t k = 0; k < kFiles; ++k) {
    const std::string path = dir.PathOf("d" + std::to_string(k) + ".jww");
    Replace(path, "old");
    jww::FileInfo before;
    ASSERT_TRUE(Files().Inspect(path, before).IsOk());
    jww::ReplaceOptions options;
    options.expected = before.identity;
    files.push_back(Files().CreateReplacement(path, options));
    const std::string bytes = "new " + std::to_string(k);
    files.back()->Write(bytes.data(), bytes.size());
    // The raw pointer stays valid when the vector of owners grows, because only the unique_ptr
    // moves, not the object. The owners must outlive the jobs.
    jobs.emplace_back([&ranOn, k, file = files.back().get()] {
      ranOn[k] = std::this_thread::get_id();
      return file->Flush();
    });
  }
  // Changes d3 after its identity was taken and its replacement written, but before the flush, so
  // its flush succeeds and only its commit is refused.
  Replace(dir.PathOf("d3.jww"), "another program's");

  const std::vector<jww::FileStatus> flushed = Files().StartFlushTogether(jobs)->Wait();
  ASSERT_EQ(flushed.size(), kFiles);
  for (size_t k = 0; k < kFiles; ++k) {
    SCOPED_TRACE("file " + std::to_string(k));
    EXPECT_TRUE(flushed[k].IsOk()) << flushed[k].Message();
    // Reading the thread ids is free of races because Wait has returned.
    EXPECT_NE(ranOn[k], std::this_thread::get_id());
    EXPECT_TRUE(files[k]->Flush().IsOk());
    if (k == 3) {
      EXPECT_THROW(files[k]->Commit(), jww::CFileException);
      files[k].reset();
    } else {
      files[k]->Commit();
    }
  }
  for (size_t k = 0; k < kFiles; ++k) {
    EXPECT_EQ(ReadAll(dir.PathOf("d" + std::to_string(k) + ".jww")),
              k == 3 ? "another program's" : "new " + std::to_string(k));
  }
  EXPECT_EQ(EntriesIn(dir.Folder()), kFiles);
}

// The temporary files a crashed run left beside its drawings are removed by the next run
// that writes there: only names of this program's form, written by a process that is gone,
// before the run began. Everything else stays.
TEST(FileServicesWin32Test, LeftoversOfAGoneRunAreRemovedAndNothingElse) {
  TempDir dir;
  const std::string self = std::to_string(::GetCurrentProcessId());
  // 999999 is no process: Windows numbers processes in fours.
  const std::string gone = ".a.jww.tav1-999999.123456.tmp";
  const std::string goneButNew = ".b.jww.tav1-999999.654321.tmp";
  const std::string mine = ".c.jww.tav1-" + self + ".111111.tmp";
  // As old as the others and with a number that is no process, but without the "tav1-" mark, so it
  // has to stay.
  const std::string otherForm = ".d.jww.999999.222222.tmp";
  const std::string drawing = "e.jww";
  for (const std::string& name : {gone, goneButNew, mine, otherForm, drawing}) {
    Replace(dir.PathOf(name), "bytes");
  }
  // Written long before this run, except goneButNew.
  FILETIME longAgo{};
  // The third value is the day of the week, which SystemTimeToFileTime ignores; the fourth is the
  // day of the month, and 12 is the hour in UTC.
  SYSTEMTIME then{2020, 1, 3, 1, 12, 0, 0, 0};
  ASSERT_TRUE(::SystemTimeToFileTime(&then, &longAgo));
  for (const std::string& name : {gone, mine, otherForm, drawing}) {
    HANDLE file = ::CreateFileW(Wide(dir.PathOf(name)).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    // Only the last-write time is set; the null arguments leave creation and access times recent.
    // The removal expected below therefore has to go by the last write.
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &longAgo));
    ::CloseHandle(file);
  }
  ::SetFileAttributesW(Wide(dir.PathOf(gone)).c_str(), FILE_ATTRIBUTE_HIDDEN);

  Files().RemoveLeftovers(dir.Folder());

  for (const std::string& name : {gone, goneButNew, mine, otherForm, drawing}) {
    const bool left = std::filesystem::exists(jww::NativePath(dir.PathOf(name)));
    // One name fails each condition: goneButNew is too recent, mine belongs to this running
    // process, and the other two lack the form. Only gone meets them all, hidden or not.
    EXPECT_EQ(left, name != gone) << name;
  }
}

// A replacement's temporary file has the form a later run recognises.
TEST(FileServicesWin32Test, ATemporaryFileIsNamedForTheDrawingAndTheProcess) {
  TempDir dir;
  const std::string path = dir.PathOf("f.jww");
  // The temporary file exists as soon as the replacement is created, before any write, and f.jww
  // itself does not appear until a commit.
  std::unique_ptr<jww::ReplacementFile> file = Files().CreateReplacement(path);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(jww::NativePath(dir.Folder()))) {
    const std::u16string name = entry.path().filename().u16string();
    names.push_back(jww::Utf8FromUtf16(name));
  }
  ASSERT_EQ(names.size(), 1u);
  const std::string prefix = ".f.jww.tav1-" + std::to_string(::GetCurrentProcessId()) + ".";
  EXPECT_EQ(names[0].substr(0, prefix.size()), prefix) << names[0];
  // Six characters and then ".tmp": for process 4321 the prefix ".f.jww.tav1-4321." has 17
  // characters, so the whole name has 27.
  EXPECT_EQ(names[0].size(), prefix.size() + 6 + 4) << names[0];
  file.reset();
  EXPECT_EQ(EntriesIn(dir.Folder()), 0u);
}

}  // namespace
}  // namespace tav1::test
