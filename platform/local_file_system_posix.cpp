#include "platform/local_file_system_posix.h"

#include <sys/vfs.h>

namespace platform {

bool IsOnLocalFileSystem(int fd) {
  struct statfs fileSystem;
  if (::fstatfs(fd, &fileSystem) != 0) return false;
  switch (static_cast<unsigned long>(fileSystem.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0xF2F52010UL:  // F2FS
    case 0x01021994UL:  // tmpfs
    case 0x794C7630UL:  // overlayfs (containers), over one of these
      return true;
    default:
      return false;
  }
}

}  // namespace platform
