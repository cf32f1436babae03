// Whether a file lies on a file system of this machine's own disks.
#pragma once

namespace platform {

// True for the local file systems on which a file held open and a file's second name behave
// as the program counts on: a rename over a file held open takes its name at once (the file
// is freed at its last close), and a file's link count tells how many names it has. Network
// file systems are left out: some keep a file held open under a name of their own, some
// refuse the rename or second names.
bool IsOnLocalFileSystem(int fd);

}  // namespace platform
