// Recovery: what a run left in flight when it ended early (a crash, a power cut, a second
// interrupt) is finished or undone by the next run in that backup folder, from the run's
// journal alone. Nothing is decided from names, process numbers or clocks, and a file that no
// journal lists is never touched.
//
// Per drawing of a journal (see journal_records.h), with N its new version, K its backup's
// temporary name, B its backup and D the drawing:
// - not committed: nothing was put in place; N and K (a copy at that point) are removed.
// - replace: N, if still there, is removed (D keeps its old bytes).
// - copy: N still there and D still the file that was read mean D was not replaced: N and K are
//   removed. Otherwise D has its new version (or another program's) and K, if still there,
//   becomes B.
// - kept: K is D's own old file under a second name. While D still is that file, K is only a
//   second name and is removed; otherwise it is the old version's last name and becomes B.
//   N, if still there, is removed.
// - inPlace: K still there means the new bytes may be partly written into D: they are written
//   again from N (checked by its size and CRC-32C) if D is still the file that was read, and K
//   becomes B. Then N is removed.
// The folders are flushed between the steps that depend on each other, and the journal is
// removed when every drawing of it is settled; a step that fails leaves the journal in place
// for the next run and is reported.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace durable {

// The journals of this program in a backup folder start with this.
inline constexpr char kJournalPrefix[] = ".tav1-journal-";

// Recovers every journal in the backup folder `folder` (a real path: links resolved). Journals
// of another user are left alone, and so is the folder: that user's next run there finishes
// its work, and until then no other run may write there (its drawings could otherwise lose
// their pre-run versions): the result is then not ok, naming the journal.
// Call with the folder's lock held.
platform::Status RecoverBackupFolder(platform::Env& env, const std::string& folder);

// True when the folder holds a journal (of any run, any user): what a run left in flight.
bool HoldsJournals(platform::Env& env, const std::string& folder);

// Recovers one journal of this run's own (at the end of a session): ok when it was removed.
platform::Status RecoverJournal(platform::Env& env, const std::string& folder,
                                const std::string& journalPath);

}  // namespace durable
