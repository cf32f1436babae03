// What a run writes into its journal before it makes anything, and what recovery reads back.
//
// A journal is a file in a backup folder, made by one run, read by no one while that run lives
// (the folder's lock is held), and read by the next run only when the first one ended before
// it could remove it. It is a sequence of records, each framed as
//   fixed32 length of what follows the checksum | fixed32 CRC-32C of it | type byte | payload
// so that a record cut short by a crash, or damaged, ends the journal where it begins.
//
//   header  (1): "tav1-journal", version
//   intent  (2): per drawing, before anything is made for it: its number in the journal, and
//                the four paths involved (relative to the journal's folder, or absolute):
//                the drawing, its new version, its backup's temporary name and its backup
//   commit  (3): per batch, once every new file of it is durable: for each drawing prepared,
//                its number, how it is to be put in place (Mode), the drawing's file number as
//                it was read, and for a rewrite in place the size and CRC-32C of the new
//                version's bytes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace durable {

// How a drawing's new version and its backup take their names; what recovery does with what it
// finds of them depends on it (see recovery.h).
enum class Mode : uint8_t {
  replace = 1,  // no backup: the new version is renamed over the drawing
  copy = 2,     // the backup is a copy (made before the commit); new version first, then backup
  kept = 3,     // the backup is the drawing's own file: a second name (made after the commit),
                // then the new version over the drawing, then the second name becomes the backup
  inPlace = 4,  // the drawing keeps its file: the backup is a verified copy; the new version's
                // bytes are written into the drawing, then the copy becomes the backup
};

struct JournalEntry {
  uint32_t number = 0;
  std::string drawing;     // the file that gets the new version
  std::string newVersion;  // beside it
  std::string backupTemp;  // in the backup folder
  std::string backup;      // in the backup folder; empty when none is kept

  // From the commit record; not committed, nothing was put in place.
  bool committed = false;
  Mode mode = Mode::replace;
  uint64_t fileNumber = 0;  // the drawing's, as read
  uint64_t newSize = 0;     // inPlace: the new version's bytes
  uint32_t newCrc = 0;
};

std::string EncodeHeader();
std::string EncodeIntent(const JournalEntry& entry);
// The commit of these entries (their mode, file number and new version's size and CRC).
std::string EncodeCommit(const std::vector<const JournalEntry*>& entries);

struct JournalContents {
  bool header = false;  // the header record read: this is a journal of this program
  std::vector<JournalEntry> entries;
};
// The records of a journal up to the first that is cut short or damaged.
JournalContents DecodeJournal(std::string_view bytes);

}  // namespace durable
