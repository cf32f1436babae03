/*
 * Carries a file's creation time, DACL and named streams over to the file that is to replace it,
 * and separately asks a security descriptor what this process may do. GiveIdentity opens the
 * original once, sets the time through the caller's handle, lends its source handle to CopyAcl and
 * passes both paths to CopyStreams, which runs CopyStream for each named stream. The first failure
 * ends the sequence, and what was set before it stays on the new file. CheckAccess changes nothing
 * and shares no state with the rest.
 */
#include "platform/file_identity_win32.h"

#include <aclapi.h>

#include <vector>

#include "platform/win32_api.h"

namespace platform::win32 {
namespace {

constexpr DWORD kStreamChunk = 1 << 16;

// A file system without ACLs (FAT) or streams says so in one of these.
bool NotSupported(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_PARAMETER;
}

// Both paths already end in the stream's name, so the calls open that stream and not the file's
// main data. A failure partway leaves the bytes written so far in the target.
Status CopyStream(const std::wstring& from, const std::wstring& to) {
  UniqueHandle source(::CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source.IsOpen()) return LastError("cannot read the stream");
  UniqueHandle target(::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target.IsOpen()) return LastError("cannot give the new file the stream");
  std::vector<char> chunk(kStreamChunk);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source.Get(), chunk.data(), kStreamChunk, &got, nullptr)) {
      return LastError("cannot read the stream");
    }
    if (got == 0) break;
    // A write may take fewer bytes than it was offered: with 65536 read and 40000 put, the next
    // turn offers the remaining 25536 from offset 40000.
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!::WriteFile(target.Get(), chunk.data() + done, got - done, &put, nullptr)) {
        return LastError("cannot give the new file the stream");
      }
      done += put;
    }
  }
  // Closed by hand because a destructor could not report a failure; one here counts like a failed
  // write.
  if (!target.Close()) return LastError("cannot give the new file the stream");
  return Status::Ok();
}

// The named streams besides the file's own bytes: a download's Zone.Identifier, the notes
// other programs keep with a drawing.
Status CopyStreams(const std::wstring& original, const std::wstring& toPath) {
  WIN32_FIND_STREAM_DATA stream;
  const HANDLE search = ::FindFirstStreamW(original.c_str(), FindStreamInfoStandard, &stream, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // End of file on the very first search means there are no streams to list, which is a success
    // with nothing to copy.
    if (error == ERROR_HANDLE_EOF || NotSupported(error)) return Status::Ok();
    return ErrorStatus(error, "cannot list the file's streams");
  }
  Status copied = Status::Ok();
  do {
    const std::wstring name(stream.cStreamName);  // ":NAME:$DATA"
    // The unnamed stream is the file's own content, which the new file already has in its own
    // version; copying it would overwrite that. A name such as ":Zone.Identifier:$DATA" is
    // appended to both paths as it stands.
    if (name != L"::$DATA") copied = CopyStream(original + name, toPath + name);
  } while (copied.IsOk() && ::FindNextStreamW(search, &stream));
  // Taken before FindClose, which may change the last error. It tells a finished listing from a
  // broken one only when the loop ended in FindNextStreamW, so a failed copy is returned first.
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (!copied.IsOk()) return copied;
  if (error != ERROR_HANDLE_EOF) return ErrorStatus(error, "cannot list the file's streams");
  return Status::Ok();
}

// The DACL, protected from the folder's inheritance as the original's is or inheriting as it
// does (the folder's entries are then the new file's own inherited ones).
Status CopyAcl(HANDLE original, const std::wstring& toPath) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetSecurityInfo(original, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &acl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    if (NotSupported(error)) return Status::Ok();
    return ErrorStatus(error, "cannot read the ACL");
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION parts =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
  // The ACL pointer points into the descriptor's memory, so the descriptor is freed only after
  // this call.
  error = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(toPath.c_str()), SE_FILE_OBJECT, parts,
                                  nullptr, nullptr, acl, nullptr);
  ::LocalFree(descriptor);
  if (error != ERROR_SUCCESS && !NotSupported(error)) {
    return ErrorStatus(error, "cannot give the new file the ACL");
  }
  return Status::Ok();
}

}  // namespace

Status GiveIdentity(const std::wstring& original, HANDLE to, const std::wstring& toPath) {
  // READ_CONTROL and attributes only: no other program's handle conflicts with these.
  UniqueHandle source(::CreateFileW(original.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                    kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
  if (!source.IsOpen()) return LastError("cannot read the attributes");
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(source.Get(), FileBasicInfo, &basic, sizeof basic)) {
    return LastError("cannot read the attributes");
  }
  FILE_BASIC_INFO created{};  // times of 0 and attributes of 0 are left as they are
  created.CreationTime = basic.CreationTime;
  if (!::SetFileInformationByHandle(to, FileBasicInfo, &created, sizeof created)) {
    return LastError("cannot give the new file the creation time");
  }
  if (Status acl = CopyAcl(source.Get(), toPath); !acl.IsOk()) return acl;
  return CopyStreams(original, toPath);
}

Status CheckAccess(const std::wstring& path, DWORD access, std::string_view what) {
  // AccessCheck refuses a descriptor without owner and group, so these are read along with the
  // DACL.
  constexpr SECURITY_INFORMATION kParts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  // The first call has no buffer and is expected to fail; it only reports the size needed. A size
  // still 0 means the descriptor could not be read at all, and of those errors only a missing file
  // is passed on.
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), kParts, nullptr, 0, &size);
  if (size == 0) {
    const DWORD error = ::GetLastError();
    if (KindFromError(error) == Status::notFound) return ErrorStatus(error, what);
    return Status::Ok();
  }
  std::vector<unsigned char> descriptor(size);
  if (!::GetFileSecurityW(path.c_str(), kParts, descriptor.data(), size, &size)) return Status::Ok();

  HANDLE processToken = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &processToken)) {
    return Status::Ok();
  }
  UniqueHandle process(processToken);
  HANDLE impersonation = nullptr;
  // AccessCheck takes an impersonation token, while a process has a primary one, hence the
  // duplicate and the TOKEN_DUPLICATE right asked for above.
  if (!::DuplicateToken(process.Get(), SecurityImpersonation, &impersonation)) return Status::Ok();
  UniqueHandle token(impersonation);

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  // AccessCheck does not accept generic rights, so GENERIC_READ, for one, becomes
  // FILE_GENERIC_READ first; specific rights pass through unchanged.
  DWORD wanted = access;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  // The return value tells whether the check could run, and `allowed` holds its verdict; only a
  // verdict of no becomes accessDenied.
  if (!::AccessCheck(descriptor.data(), token.Get(), wanted, &mapping, &privileges, &privilegesSize,
                     &granted, &allowed)) {
    return Status::Ok();
  }
  if (!allowed) return ErrorStatus(ERROR_ACCESS_DENIED, what);
  return Status::Ok();
}


}  // namespace platform::win32
