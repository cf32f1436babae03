// What makes a file on Windows the file it is beside its bytes and its name (its creation
// time, its ACL, its alternate streams), and what its ACL lets this process do.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform::win32 {

// Gives the new file `to` (open for writing, at `toPath`) the creation time, the ACL and the
// alternate streams of the file at `original`, so that once it takes that file's name it is
// that file in all but its bytes. The attributes go with the name (ReplaceFile).
Status GiveIdentity(const std::wstring& original, HANDLE to, const std::wstring& toPath);

// Whether this process's user may have `access` to the file or folder at `path`, as its
// security descriptor tells: ok, accessDenied, notFound; ok when the file system keeps no such
// descriptor (FAT) or the system cannot tell.
Status CheckAccess(const std::wstring& path, DWORD access, std::string_view what);

}  // namespace platform::win32
