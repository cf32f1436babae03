// The Env of Windows: drawings another program holds, the read-only attribute, ReplaceFile
// keeping what makes the replaced file the file it is, the new files, copies, locks, file
// identities, real paths and listings, in names of any script and paths of any length.
// Where wine lacks what Windows has (alternate streams, a creation time of the file system's
// own), that part is skipped under wine and said so.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/unicode_text.h"
#include "tests/support/temp_dir.h"

namespace tav1::test {
namespace {

using platform::Env;
using platform::File;
using platform::FileInfo;
using platform::Status;

// Checks the Windows Env on real files, looking at the results both through the Env and through
// Win32 calls of the tests' own. Files are made with Make or MakeNewVersion, which close them
// again so that the next open meets no leftover handle. The functions before the tests convert
// UTF-8 paths for the wide API and read or set attributes, times and DACLs, while OtherHandle
// stands in for a second program whose access and sharing collide with the Env's. Order matters
// where a file is replaced: the new version is written, given the drawing's identity and closed
// before ReplaceFile moves it.
Env& Native() { return Env::Native(); }

// wchar_t and char16_t are both 16 bits wide on Windows but distinct types, so the units are
// copied one by one. A character outside the basic plane stays two units, its surrogate pair.
std::wstring Wide(const std::string& utf8) {
  const std::u16string units = platform::Utf16FromUtf8(utf8).value();
  return std::wstring(units.begin(), units.end());
}

// Wine's ntdll exports wine_get_version and the one of Windows does not, so finding the function
// tells them apart.
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The folder's path with backslashes only, as a Windows user writes it.
std::string Backslashed(std::string path) {
  // In UTF-8 the bytes of a multibyte character are 0x80 or above, so a byte equal to '/' is a
  // real separator and no character gets damaged.
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A file made through the Env: created, written, closed.
void Make(const std::string& path, const std::string& bytes) {
  platform::Result<std::unique_ptr<File>> file = Native().CreateNew(path);
  // An ASSERT in a helper leaves the helper, not the test that called it. The failure is recorded
  // and the test runs on.
  ASSERT_TRUE(file) << path << ": " << file.GetStatus().Message();
  ASSERT_TRUE((*file)->Write(bytes.data(), bytes.size()).IsOk());
  // CreateNew holds the file alone, so it has to be closed here before a test can open it again.
  ASSERT_TRUE((*file)->Close().IsOk());
}

// Makes a single Read into 65536 bytes and cuts the string to the count received, so it suits the
// short contents of these tests and not files beyond that size. A failed open records a failure
// and gives an empty string.
std::string ReadAll(const std::string& path) {
  platform::Result<std::unique_ptr<File>> file = Native().OpenForReading(path);
  if (!file) {
    ADD_FAILURE() << path << ": " << file.GetStatus().Message();
    return {};
  }
  std::string bytes(1 << 16, '\0');
  platform::Result<size_t> got = (*file)->Read(bytes.data(), bytes.size());
  EXPECT_TRUE(got) << got.GetStatus().Message();
  bytes.resize(got ? *got : 0);
  return bytes;
}

// For a path that cannot be looked up the system returns INVALID_FILE_ATTRIBUTES, which has every
// bit set, so a test for one attribute means something only when the file exists.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

// A handle of "another program" on the file, closed with the object.
class OtherHandle {
 public:
  // OPEN_ALWAYS creates the file if it is missing, so a test that needs its contents makes it
  // beforehand. A refused open throws nothing and leaves INVALID_HANDLE_VALUE, which IsOpen
  // reports.
  OtherHandle(const std::string& path, DWORD access, DWORD share)
      : m_handle(::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (IsOpen()) ::CloseHandle(m_handle);
  }
  // Two copies would close the same handle twice, and the second close could hit a handle opened
  // since.
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Gives 4 March of the year at 05:00 UTC. The day of the week stays zero, since
// SystemTimeToFileTime ignores it. A whole hour survives file systems that store times coarsely.
FILETIME TimeOf(WORD year) {
  SYSTEMTIME then{};
  then.wYear = year;
  then.wMonth = 3;
  then.wDay = 4;
  then.wHour = 5;
  FILETIME time{};
  EXPECT_TRUE(::SystemTimeToFileTime(&then, &time));
  return time;
}

// FILETIME has no comparison of its own, so both 32-bit halves have to match.
bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

BY_HANDLE_FILE_INFORMATION HandleInfo(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Asks for attributes alone and shares everything, so it gets in the way of other handles as
  // little as possible. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder too.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(::GetFileInformationByHandle(handle, &info));
  ::CloseHandle(handle);
  return info;
}

// A null pointer leaves that time as it is, so a caller can set the creation time or the write
// time alone. The access time is never set.
void SetTimes(const std::string& path, const FILETIME* creation, const FILETIME* written) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(::SetFileTime(handle, creation, nullptr, written));
  ::CloseHandle(handle);
}

// The file's DACL in the system's text form.
std::wstring DaclText(const std::string& path) {
  // The first call passes no buffer and fails on purpose, filling in the size needed. If size is
  // still 0 afterwards, the descriptor could not be read at all, and the answer is "(none)".
  DWORD size = 0;
  ::GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  if (size == 0 || !::GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION,
                                       descriptor.data(), size, &size)) {
    return L"(none)";
  }
  wchar_t* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return L"(none)";
  }
  // The system allocated the text, so it is copied before LocalFree gives it back.
  std::wstring result(text);
  ::LocalFree(text);
  return result;
}

// Returns false both for SDDL text that does not parse and for a file whose DACL may not be set.
// The descriptor comes from the system and is freed in either outcome of the second call.
bool SetDacl(const std::string& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return false;
  }
  const bool set = ::SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  return set;
}

TEST(EnvWin32Test, ADrawingAnotherProgramWritesOrHoldsAloneIsInUse) {
  TempDir dir;
  const std::string path = dir.PathOf("held.jww");
  const std::string fresh = dir.PathOf("fresh.jww");
  struct Case {
    const char* how;
    DWORD access;
    DWORD share;
    bool inUse;
  };
  // Windows checks sharing both ways: the new access must fit the existing handle's share mode,
  // and the existing access the new one's. The first case shares nothing and fails the first
  // check. The second shares everything, yet reading is refused because OpenForReading does not
  // share writing.
  const Case cases[] = {
      {"read without sharing", GENERIC_READ, 0, true},
      {"written, sharing everything", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ, false},
  };
  Make(path, "old bytes");
  // Taken while nobody holds the file, as the identity to compare with during the conflicts.
  const FileInfo before = *Native().Info(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Closed at the end of each turn, so that the cases do not add up.
    OtherHandle other(path, c.access, c.share);
    ASSERT_TRUE(other.IsOpen());
    platform::Result<std::unique_ptr<File>> read = Native().OpenForReading(path);
    EXPECT_EQ(read.IsOk(), !c.inUse);
    if (c.inUse) {
      EXPECT_EQ(read.GetStatus().GetKind(), Status::inUse);
      EXPECT_EQ(read.GetStatus().Message(),
                "cannot open for reading: the file is in use by another program");
      EXPECT_EQ(read.GetStatus().OsError(), ERROR_SHARING_VIOLATION);
    }
    platform::Result<std::unique_ptr<File>> update = Native().OpenForUpdate(path);
    // Updating is refused in the third case as well: the other handle shares reading, but an
    // update also needs to write.
    EXPECT_EQ(update.GetStatus().GetKind(), Status::inUse) << update.GetStatus().Message();
    // What it is, all the same.
    platform::Result<FileInfo> info = Native().Info(path);
    // Sharing modes do not apply to an open that asks for attributes alone, so a file's identity
    // can be had even while another program holds it.
    ASSERT_TRUE(info) << info.GetStatus().Message();
    EXPECT_EQ(info->id, before.id);
  }

  // Replacing a file another program holds without sharing leaves both as they were.
  {
    OtherHandle other(path, GENERIC_READ, 0);
    Make(fresh, "new bytes");
    // Moving the new file over the name needs access that a share mode of 0 denies. The checks
    // after this block want both files whole, with no third name beside them.
    const Status replaced = Native().ReplaceFile(fresh, path);
    EXPECT_FALSE(replaced.IsOk());
    EXPECT_NE(replaced.Message().find("in use by another program"), std::string::npos)
        << replaced.Message();
  }
  EXPECT_EQ(ReadAll(path), "old bytes");
  EXPECT_EQ(ReadAll(fresh), "new bytes");
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), (std::set<std::string>{"held.jww", "fresh.jww"}));

  // Held for reading here, the drawing may be read by others, not written.
  platform::Result<std::unique_ptr<File>> held = Native().OpenForReading(path);
  ASSERT_TRUE(held);
  // This handle is a temporary and closes at the end of the statement, so the refusal of the
  // writer below comes from held alone.
  EXPECT_TRUE(OtherHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).IsOpen());
  const OtherHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.IsOpen());
  // Read before the test makes another Win32 call, which could overwrite the error code.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(EnvWin32Test, TheReadOnlyAttributeMeansNobodyMayWriteButNamesStillMove) {
  TempDir dir;
  const std::string path = dir.PathOf("locked.jww");
  Make(path, "kept");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_TRUE(Native().Info(path)->nobodyMayWrite);
  // The same answer has to come through an open handle as through the path.
  EXPECT_TRUE((*Native().OpenForReading(path))->Info()->nobodyMayWrite);
  const Status mayWrite = Native().CheckMayWrite(path);
  EXPECT_EQ(mayWrite.GetKind(), Status::accessDenied);
  EXPECT_NE(mayWrite.Message().find("read-only"), std::string::npos) << mayWrite.Message();

  // As on POSIX, a file's own permissions keep neither its name from being replaced nor the
  // file from being removed: that is its folder's to say.
  Make(dir.PathOf("other.jww"), "other");
  // MoveFileEx with replacement answers access denied when the target is read-only, so Rename has
  // to do more than that one call.
  ASSERT_TRUE(Native().Rename(dir.PathOf("other.jww"), path).IsOk());
  EXPECT_EQ(ReadAll(path), "other");
  // The path now names the other file, which never had the attribute, so it is set again for the
  // removal. DeleteFile by itself refuses a read-only file.
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(Native().Remove(path).IsOk());
  EXPECT_EQ(Native().Info(path).GetStatus().GetKind(), Status::notFound);

  Make(path, "writable");
  EXPECT_FALSE(Native().Info(path)->nobodyMayWrite);
  EXPECT_TRUE(Native().CheckMayWrite(path).IsOk());
}

TEST(EnvWin32Test, FoldersAndDevicesAreNoFiles) {
  TempDir dir;
  const std::string folder = Backslashed(dir.PathOf("sub"));
  ASSERT_TRUE(Native().MakeFolder(folder).IsOk());
  EXPECT_EQ(Native().MakeFolder(folder).GetKind(), Status::alreadyExists);
  // Stays a folder, and a writable one, after the second MakeFolder was refused.
  EXPECT_TRUE(Native().Info(folder)->IsDirectory());
  EXPECT_FALSE(Native().Info(folder)->nobodyMayWrite);

  struct Case {
    std::string path;
    const char* message;
  };
  // NUL names the null device whatever the current folder is. It opens like a file, so the Env has
  // to look at the type of what it opened.
  const Case cases[] = {
      {folder, "cannot open for reading: not a regular file (a folder)"},
      {"NUL", "cannot open for reading: not a regular file (a device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::Result<std::unique_ptr<File>> opened = Native().OpenForReading(c.path);
    EXPECT_EQ(opened.GetStatus().GetKind(), Status::notRegular);
    EXPECT_EQ(opened.GetStatus().Message(), c.message);
  }
  // A folder takes up a name just as a file does, and the answer is the same kind.
  EXPECT_EQ(Native().CreateNew(folder).GetStatus().GetKind(), Status::alreadyExists);
  const platform::Result<std::unique_ptr<File>> missing = Native().OpenForReading(dir.PathOf("none.jww"));
  EXPECT_EQ(missing.GetStatus().GetKind(), Status::notFound);
  // rfind from position 0 is a test for the prefix. What follows it is left open, as the system's
  // own text depends on its language.
  EXPECT_EQ(missing.GetStatus().Message().rfind("cannot open for reading: ", 0), 0u);
  EXPECT_EQ(missing.GetStatus().OsError(), ERROR_FILE_NOT_FOUND);
}

// A new version as the protocol makes it: created, written, given the drawing's identity,
// flushed, closed, put in the drawing's place.
void MakeNewVersion(const std::string& path, const std::string& bytes, const std::string& drawing) {
  platform::Result<std::unique_ptr<File>> file = Native().CreateNew(path);
  ASSERT_TRUE(file) << file.GetStatus().Message();
  ASSERT_TRUE((*file)->Write(bytes.data(), bytes.size()).IsOk());
  // Comes before Sync, so that the flush follows the changes made here as well as the bytes.
  const Status given = Native().GiveIdentityOf(drawing, **file);
  ASSERT_TRUE(given.IsOk()) << given.Message();
  ASSERT_TRUE((*file)->Sync().IsOk());
  // ReplaceFile is left to the caller, who can look at the new file first. The handle must be gone
  // by then, because CreateNew shares the file with nobody.
  ASSERT_TRUE((*file)->Close().IsOk());
}

TEST(EnvWin32Test, ANewVersionBecomesTheDrawingInAllButItsBytes) {
  TempDir dir;
  const std::string target = dir.PathOf("kept.jww");
  const std::string fresh = dir.PathOf(".kept.jww.new");
  // Wine keeps no alternate streams and no creation time in a Unix file system, and makes a
  // file's ACL from its Unix permissions: those parts are Windows's alone.
  const bool windows = !UnderWine();
  Make(target, "one");
  // A new file does not get SYSTEM by itself, so finding it after the replacement shows that the
  // attributes were carried over.
  const DWORD attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), attributes));
  const FILETIME created = TimeOf(2020);
  std::wstring acl;
  if (windows) {
    SetTimes(target, &created, nullptr);
    // The P marks the DACL as protected, which keeps the folder's inheritable entries out of it.
    // Everyone keeps full access, so the test can go on working with the file.
    ASSERT_TRUE(SetDacl(target, L"D:P(A;;FA;;;WD)(A;;FR;;;BU)"));
    // Read back instead of comparing with the literal later, since the system may write the same
    // DACL in a different form.
    acl = DaclText(target);
    // The part after the colon names an alternate stream of the same file. The new version never
    // gets such a stream, so it can be there afterwards only if the replacement kept it.
    Make(target + ":note", "a stream of the drawing's");
  } else {
    std::printf("[   NOTE   ] under wine: the ACL, stream and creation time are not checked\n");
  }

  MakeNewVersion(fresh, "two", target);
  // While it waits beside the drawing the new version is hidden, although the drawing is not.
  EXPECT_NE(AttributesOf(fresh) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_TRUE(Native().ReplaceFile(fresh, target).IsOk());

  EXPECT_EQ(ReadAll(target), "two");
  // NORMAL is masked out because the system reports it just for files without other attributes.
  // The equality also shows that HIDDEN went away.
  EXPECT_EQ(AttributesOf(target) & ~FILE_ATTRIBUTE_NORMAL, attributes);
  EXPECT_EQ(TempDir::NamesIn(dir.Folder()), std::set<std::string>{"kept.jww"});
  if (windows) {
    EXPECT_EQ(DaclText(target), acl);
    EXPECT_EQ(ReadAll(target + ":note"), "a stream of the drawing's");
    EXPECT_TRUE(SameTime(HandleInfo(target).ftCreationTime, created));
  }

  // With nothing to replace, the new file takes the name, not hidden.
  ASSERT_TRUE(Native().Remove(target).IsOk());
  Make(fresh, "three");
  // Make leaves the file hidden as CreateNew created it, and here there is no target whose
  // attributes could be taken over, so the mark has to be removed.
  ASSERT_TRUE(Native().ReplaceFile(fresh, target).IsOk());
  EXPECT_EQ(ReadAll(target), "three");
  EXPECT_EQ(AttributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);

  // Without a new file, nothing changes.
  const Status gone = Native().ReplaceFile(fresh, target);
  // The previous call moved the new file away, so its name is free. The failure must come before
  // the target is touched.
  EXPECT_EQ(gone.GetKind(), Status::notFound) << gone.Message();
  EXPECT_EQ(ReadAll(target), "three");
}

TEST(EnvWin32Test, ReplaceFileKeepsTheHiddenMarkOfAHiddenDrawingOnly) {
  TempDir dir;
  // The values are spelled as DWORD so that the list has one element type. HIDDEN is 2 and ARCHIVE
  // is 32, which gives the files d2.jww and d32.jww.
  for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_ARCHIVE}}) {
    SCOPED_TRACE(attributes);
    const std::string target = dir.PathOf("d" + std::to_string(attributes) + ".jww");
    Make(target, "old");
    ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), attributes));
    Make(target + ".new", "new");
    ASSERT_TRUE(Native().ReplaceFile(target + ".new", target).IsOk());
    // The replacement file is hidden in both turns, so the mark has to follow the old target: 2 is
    // expected for the first and 0 for the second.
    EXPECT_EQ(AttributesOf(target) & FILE_ATTRIBUTE_HIDDEN, attributes & FILE_ATTRIBUTE_HIDDEN);
  }
}

TEST(EnvWin32Test, CreateNewRefusesATakenNameAndHoldsTheFileAlone) {
  TempDir dir;
  const std::string path = dir.PathOf("new.jww");
  platform::Result<std::unique_ptr<File>> made = Native().CreateNew(path);
  ASSERT_TRUE(made) << made.GetStatus().Message();
  EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // Even a reader that shares reading and writing is refused while made is open, so nobody sees a
  // half-written file.
  EXPECT_FALSE(OtherHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).IsOpen());

  const platform::Result<std::unique_ptr<File>> again = Native().CreateNew(path);
  EXPECT_EQ(again.GetStatus().GetKind(), Status::alreadyExists);
  // Refusing the name must leave the first handle usable. The write, flush and close below go
  // through it.
  EXPECT_EQ(again.GetStatus().OsError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(again.GetStatus().Message().rfind("cannot create: ", 0), 0u);

  ASSERT_TRUE((*made)->Write("mine", 4).IsOk());
  ASSERT_TRUE((*made)->Sync().IsOk());
  ASSERT_TRUE((*made)->Close().IsOk());
  EXPECT_EQ(ReadAll(path), "mine");
}

// Reads come through a block read ahead, large ones straight from the file; writes go where
// the reads left off; a seek drops what was read ahead.
TEST(EnvWin32Test, ReadsAndWritesMeetAtOnePosition) {
  TempDir dir;
  const std::string path = dir.PathOf("bytes.bin");
  std::string pattern(3 * 1024 * 1024 + 123, '\0');
  // The second term shifts the values by one every 4096 bytes, so neighbouring blocks differ:
  // offset 0 gives 0, and offset 4096 gives 28672 + 1, which is 1 in the low byte.
  for (size_t k = 0; k < pattern.size(); ++k) pattern[k] = static_cast<char>((k * 7 + k / 4096) & 0xFF);
  {
    platform::Result<std::unique_ptr<File>> file = Native().CreateNew(path);
    ASSERT_TRUE(file);
    // 3145851 bytes make 31 writes of 100000 and a last one of 45851.
    for (size_t at = 0; at < pattern.size(); at += 100000) {
      const size_t count = std::min<size_t>(100000, pattern.size() - at);
      ASSERT_TRUE((*file)->Write(pattern.data() + at, count).IsOk());
    }
    // Asked through the handle while it is still open. The block then ends and closes the file,
    // which has to happen before OpenForUpdate.
    EXPECT_EQ((*file)->Info()->size, pattern.size());
  }

  platform::Result<std::unique_ptr<File>> file = Native().OpenForUpdate(path);
  ASSERT_TRUE(file) << file.GetStatus().Message();
  std::string got;
  // Small reads, a large one, small ones again, across block boundaries and the end.
  for (const size_t count : {size_t{10}, size_t{4096}, size_t{2} << 20, size_t{4096}, size_t{1} << 20}) {
    std::string piece(count, '\0');
    platform::Result<size_t> read = (*file)->Read(piece.data(), count);
    ASSERT_TRUE(read) << read.GetStatus().Message();
    got.append(piece.data(), *read);
  }
  EXPECT_EQ(got.size(), pattern.size());
  EXPECT_TRUE(got == pattern);

  // The one-byte read at 5 leaves the position at 6, even if a whole block was fetched for it. The
  // write has to land at 6 and not where the system's own file pointer stopped.
  ASSERT_TRUE((*file)->SeekTo(5).IsOk());
  char byte = 0;
  ASSERT_EQ(*(*file)->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, pattern[5]);
  ASSERT_TRUE((*file)->Write("XY", 2).IsOk());  // at 6, where the read left off
  // Bytes 4 to 7 were probably in the block read before the write. Without dropping it, the old
  // bytes at 6 and 7 would come back instead of X and Y.
  ASSERT_TRUE((*file)->SeekTo(4).IsOk());
  char four[4];
  ASSERT_EQ(*(*file)->Read(four, 4), 4u);
  EXPECT_EQ(std::string(four, 4), (std::string{pattern[4], pattern[5], 'X', 'Y'}));
  ASSERT_TRUE((*file)->Truncate(8).IsOk());
  EXPECT_EQ((*file)->Info()->size, 8u);
  ASSERT_TRUE((*file)->SeekTo(0).IsOk());
  std::string all(100, '\0');
  // A request for 100 bytes ends at the new length of 8, so nothing from before the Truncate may
  // turn up.
  EXPECT_EQ(*(*file)->Read(all.data(), all.size()), 8u);

  // The File is passed as a bare pointer, so it has to stay open until Wait returns. One file
  // gives one status.
  const std::vector<Status> synced = Native().StartSyncAll({file->get()})->Wait();
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_TRUE(synced[0].IsOk());
}

TEST(EnvWin32Test, ABackupCopyHasTheBytesTimesAndAttributesButIsNotHidden) {
  TempDir dir;
  const std::string drawing = dir.PathOf("drawing.jww");
  const std::string copyPath = dir.PathOf("drawing.jww.old");
  std::string bytes(1500000, 'b');
  // A single byte that differs deep inside shows a block copied to the wrong place, which a run of
  // equal bytes would hide.
  bytes[1234567] = 'c';
  Make(drawing, bytes);
  const FILETIME written = TimeOf(2021);
  // Set before the file is opened as the source. The null creation time leaves that one alone.
  SetTimes(drawing, nullptr, &written);
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(Wide(drawing).c_str(), attributes));

  platform::Result<std::unique_ptr<File>> from = Native().OpenForReading(drawing);
  ASSERT_TRUE(from);
  char first[10];
  ASSERT_TRUE((*from)->Read(first, sizeof first));  // the copy begins at the start all the same
  platform::Result<std::unique_ptr<File>> to = Native().CreateNew(copyPath);
  ASSERT_TRUE(to);
  const Status copied = Native().CopyForBackup(**from, **to);
  ASSERT_TRUE(copied.IsOk()) << copied.Message();
  // Sync and Close come after the copy and must not move the write time it has just been given.
  ASSERT_TRUE((*to)->Sync().IsOk());
  ASSERT_TRUE((*to)->Close().IsOk());

  EXPECT_TRUE(TempDir::ReadBytes(copyPath) == bytes);
  EXPECT_TRUE(SameTime(HandleInfo(copyPath).ftLastWriteTime, written));
  EXPECT_EQ(Native().Info(copyPath)->modifiedNs, Native().Info(drawing)->modifiedNs);
  // The drawing is hidden and CreateNew hides the copy, yet the backup must end up visible. SYSTEM
  // and ARCHIVE stay.
  EXPECT_EQ(AttributesOf(copyPath), attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

TEST(EnvWin32Test, TheLockIsBusyWhileAnotherHandleHoldsItAndFreeAfter) {
  TempDir dir;
  const std::string path = dir.PathOf(".tav1.lock");
  {
    platform::Result<std::unique_ptr<platform::Lock>> lock = Native().TryLock(path);
    ASSERT_TRUE(lock) << lock.GetStatus().Message();
    EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // LockFileEx locks belong to a handle, so a second attempt meets the first even within one
    // process.
    const platform::Result<std::unique_ptr<platform::Lock>> second = Native().TryLock(path);
    EXPECT_EQ(second.GetStatus().GetKind(), Status::busy);
    EXPECT_EQ(second.GetStatus().Message(), "another run holds the lock");
  }
  // Another program's lock on the file, the way this one takes it.
  {
    OtherHandle other(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(other.IsOpen());
    OVERLAPPED at{};
    // Locks one byte at offset 0, the position in the zeroed OVERLAPPED. The sharing above lets
    // TryLock open the file, so what it runs into is the lock and not a sharing violation.
    ASSERT_TRUE(::LockFileEx(other.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    EXPECT_EQ(Native().TryLock(path).GetStatus().GetKind(), Status::busy);
  }
  // Closing the other handle ended its lock, without an explicit unlock.
  EXPECT_TRUE(Native().TryLock(path));
}

TEST(EnvWin32Test, AFileHasOneIdWhateverPathOrLinkNamesIt) {
  TempDir dir;
  const std::string path = dir.PathOf("a.jww");
  const std::string link = dir.PathOf("b.jww");
  Make(path, "one file");
  Make(dir.PathOf("other.jww"), "another");
  ASSERT_TRUE(Native().MakeFolder(dir.PathOf("sub")).IsOk());
  wchar_t full[MAX_PATH * 4];
  ASSERT_GT(::GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, full, nullptr), 0u);
  // Utf8FromUtf16 takes char16_t, which has the width of wchar_t on Windows. The two characters
  // after the drive letter show that the path is absolute.
  const std::string withDrive = platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(full));
  ASSERT_EQ(withDrive.substr(1, 2), ":\\");

  const FileInfo info = *Native().Info(path);
  EXPECT_EQ(info.links, 1u);
  EXPECT_TRUE(info.IsRegular());
  EXPECT_EQ(info.size, 8u);
  // Backslashes, a drive letter and a detour through a subfolder are three spellings of one path.
  // The id has to come from the file and not from the text.
  for (const std::string& name : {Backslashed(path), withDrive, dir.PathOf("sub/../a.jww")}) {
    SCOPED_TRACE(name);
    platform::Result<FileInfo> same = Native().Info(name);
    ASSERT_TRUE(same) << same.GetStatus().Message();
    EXPECT_EQ(same->id, info.id);
    EXPECT_TRUE(same->IsUnchanged(info));
  }
  EXPECT_EQ((*Native().OpenForReading(withDrive))->Info()->id, info.id);
  // The counter-check: an id that was the same for all files would pass everything above.
  EXPECT_NE(Native().Info(dir.PathOf("other.jww"))->id, info.id);

  ASSERT_TRUE(::CreateHardLinkW(Wide(link).c_str(), Wide(path).c_str(), nullptr));
  for (const std::string& name : {path, link}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Native().Info(name)->id, info.id);
    EXPECT_EQ(Native().Info(name)->links, 2u);
    // A hard link is a full name of the file, not a pointer to it, so LinkInfo reports a regular
    // file for both names.
    EXPECT_EQ(Native().LinkInfo(name)->type, FileInfo::Type::regular);
  }
}

TEST(EnvWin32Test, RealPathIsAbsoluteAndPlain) {
  TempDir dir;
  Make(dir.PathOf("a.jww"), "a");
  ASSERT_TRUE(Native().MakeFolder(dir.PathOf("sub")).IsOk());
  const std::string real = *Native().RealPath(dir.PathOf("a.jww"));
  ASSERT_GE(real.size(), 3u);
  EXPECT_EQ(real.substr(1, 2), ":\\") << real;
  EXPECT_EQ(real.find('/'), std::string::npos) << real;
  // A backslash and the five characters of a.jww make 6.
  EXPECT_EQ(real.substr(real.size() - 6), "\\a.jww");

  wchar_t saved[MAX_PATH * 4];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH * 4, saved), 0u);
  // The current folder belongs to the whole process, and Windows does not delete a folder while it
  // is current. The saved one is put back before dir goes out of scope.
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.PathOf("sub")).c_str()));
  // From sub, both relative names lead back to a.jww in the folder above. The third is the result
  // itself, which must resolve to the same text.
  for (const std::string& name : {std::string("..\\a.jww"), std::string("../sub/../a.jww"), real}) {
    SCOPED_TRACE(name);
    platform::Result<std::string> resolved = Native().RealPath(name);
    ASSERT_TRUE(resolved) << resolved.GetStatus().Message();
    EXPECT_EQ(*resolved, real);
  }
  // A path put together from text alone would succeed here, so RealPath has to find the file.
  EXPECT_EQ(Native().RealPath("none.jww").GetStatus().GetKind(), Status::notFound);
  ::SetCurrentDirectoryW(saved);
}

TEST(EnvWin32Test, NamesInAnyScriptAreListedRenamedAndRemoved) {
  TempDir dir;
  // Written as byte escapes, so the source file's encoding has no say. 0x5C is the backslash,
  // which a call through the ANSI functions under code page 932 could take for a separator.
  const std::string names[] = {
      "\xE5\x9B\xB3\xE9\x9D\xA2 1.jww",            // 図面 1.jww
      "\xED\x95\x9C\xEA\xB8\x80.jww",              // 한글.jww (no code page 932)
      "\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9.jww",    // 😀 été.jww (a surrogate pair)
      "\xE3\x82\xBD\xE8\xA1\xA8\xE8\x83\xBD.jww",  // ソ表能 (0x5C second bytes)
  };
  std::set<std::string> expected;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Each file contains its own name, so reading it back after the rename shows that the right
    // file arrived.
    Make(dir.PathOf(name + ".tmp"), name);
    ASSERT_TRUE(Native().Rename(Backslashed(dir.PathOf(name + ".tmp")), dir.PathOf(name)).IsOk());
    EXPECT_EQ(ReadAll(dir.PathOf(name)), name);
    expected.insert(name);
  }
  const std::string folder = "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";  // フォルダ
  ASSERT_TRUE(Native().MakeFolder(dir.PathOf(folder)).IsOk());
  expected.insert(folder);
  expected.insert(".hidden");
  Make(dir.PathOf(".hidden"), "");
  // Hidden files have to be listed like the others.
  ASSERT_TRUE(::SetFileAttributesW(Wide(dir.PathOf(".hidden")).c_str(), FILE_ATTRIBUTE_HIDDEN));

  // The folder with slashes, with backslashes, and with its last character, the separator, cut
  // off. Exchanging slashes keeps the length, so the size of the original can be used for the cut.
  for (const std::string& listed : {dir.Folder(), Backslashed(dir.Folder()),
                                    Backslashed(dir.Folder()).substr(0, dir.Folder().size() - 1)}) {
    SCOPED_TRACE(listed);
    platform::Result<std::vector<std::string>> list = Native().List(listed);
    ASSERT_TRUE(list) << list.GetStatus().Message();
    // Compared as sets, because the order of a listing is not promised. The entries "." and ".."
    // would make them differ.
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()), expected);
  }
  EXPECT_TRUE(Native().List(dir.PathOf(folder))->empty());
  EXPECT_EQ(Native().List(dir.PathOf("none")).GetStatus().GetKind(), Status::notFound);
  // Listing a file is an error and not an empty folder.
  EXPECT_FALSE(Native().List(dir.PathOf(names[0])));

  for (const std::string& name : names) ASSERT_TRUE(Native().Remove(dir.PathOf(name)).IsOk());
  EXPECT_EQ(Native().Remove(dir.PathOf(names[0])).GetKind(), Status::notFound);
}

// Paths longer than MAX_PATH reach the API in their \\?\ form: a drawing deep in a project's
// folders, and the longer names made beside it, are handled as any other.
TEST(EnvWin32Test, PathsLongerThanMaxPathWork) {
  TempDir dir;
  std::string folder = dir.Folder();
  // A turn adds 41 characters, and the loop stops once the path has at least 280, past the
  // MAX_PATH of 260. The folders are made one at a time, since a folder needs its parent first.
  while (folder.size() < MAX_PATH + 20) {
    folder += std::string(40, 'f') + "\\";
    ASSERT_TRUE(Native().MakeFolder(folder).IsOk()) << folder.size();
  }
  const std::string drawing = folder + "drawing.jww";
  const std::string fresh = folder + ".drawing.jww.tav1-0123456789abcdef.new";
  Make(drawing, "old");
  Make(fresh, "new");
  ASSERT_TRUE(Native().ReplaceFile(fresh, drawing).IsOk());
  EXPECT_EQ(ReadAll(drawing), "new");
  // The new file's name is gone and nothing else was left behind by the replacement.
  EXPECT_EQ(*Native().List(folder), std::vector<std::string>{"drawing.jww"});
  platform::Result<std::string> real = Native().RealPath(drawing);
  ASSERT_TRUE(real) << real.GetStatus().Message();
  // The prefix that long paths need for the API must not show in the result. The next line passes
  // that plain path back in, still longer than MAX_PATH, and has to reach the same file.
  EXPECT_EQ(real->rfind("\\\\?\\", 0), std::string::npos) << *real;
  EXPECT_EQ(Native().Info(*real)->id, Native().Info(drawing)->id);
  EXPECT_TRUE(Native().CheckMayCreateIn(folder).IsOk());
  ASSERT_TRUE(Native().Rename(drawing, folder + "renamed.jww").IsOk());
  ASSERT_TRUE(Native().Remove(folder + "renamed.jww").IsOk());
}

TEST(EnvWin32Test, TheProbeOfAFolderLeavesNothing) {
  TempDir dir;
  // Whether a folder accepts new files is asked here, and the listing that follows must be empty,
  // so whatever the check creates has to be gone when it returns.
  EXPECT_TRUE(Native().CheckMayCreateIn(dir.Folder()).IsOk());
  EXPECT_TRUE(TempDir::NamesIn(dir.Folder()).empty());
  const Status missing = Native().CheckMayCreateIn(dir.PathOf("none"));
  EXPECT_EQ(missing.GetKind(), Status::notFound) << missing.Message();
  // A missing file is told apart from one that may not be written, which gives accessDenied.
  EXPECT_EQ(Native().CheckMayWrite(dir.PathOf("none")).GetKind(), Status::notFound);
}

}  // namespace
}  // namespace tav1::test
