// Files that a rename has just put out of the way are closed on threads of their own.
//
// When a new file is renamed over an old one that nothing holds open, the old file is freed
// inside the rename: its blocks are given back, and on a file system mounted to discard the
// blocks it frees, the rename waits for the disk to discard them. Over a batch of drawings
// (each drawing and each old backup replaced) that wait is a large part of the run. Held open
// across the rename and closed here afterwards, the old file is freed beside the next
// drawings' work instead.
#pragma once

#include <string>

namespace jww {

// An open descriptor of the file at `path` for ReleaseLater after a rename over it: -1 when
// there is none, or when the file lies on a file system where holding it open could change
// the rename (a network file system) or a file would be left behind. Never follows a link.
int HoldBeforeReplacing(const std::string& path);

// Closes `fd` on a releasing thread; here at once when many are waiting already or no
// thread can be had. Nothing for -1.
void ReleaseLater(int fd);

// rename(from, to), with the file it puts out of the way (if any) held across it and closed
// by ReleaseLater. False with errno set when the rename fails; nothing is then held.
bool RenameReleasingReplaced(const std::string& from, const std::string& to);

// Returns once every file handed to ReleaseLater is closed.
void WaitForReleasedFiles();

}  // namespace jww
