/*
 * Turns journal entries into framed, checksummed records and reads a journal's bytes back into
 * entries. Each encoder builds a payload and hands it to Frame. DecodeJournal checks a frame
 * before it looks inside, wants the header first, then lets an intent add an entry and a commit
 * fill in entries already added, so an intent must stand before the commit that names it.
 */
#include "durable/journal_records.h"

#include "durable/coding.h"

namespace durable {
namespace {

constexpr char kMagic[] = "tav1-journal";
constexpr uint64_t kVersion = 1;
constexpr size_t kFrameBytes = 8;

enum RecordType : uint8_t { header = 1, intent = 2, commit = 3 };

std::string Frame(RecordType type, const std::string& payload) {
  // The type byte is part of the checksummed body: a payload of 13 bytes gives a length of 14 and
  // a record of 22 bytes.
  std::string body;
  body += static_cast<char>(type);
  body += payload;
  std::string record;
  coding::PutFixed32(record, static_cast<uint32_t>(body.size()));
  coding::PutFixed32(record, coding::Crc32c(body));
  record += body;
  return record;
}

bool DecodeIntent(coding::Reader& in, JournalEntry& entry) {
  uint64_t number = 0;
  // A larger number is refused, since narrowing it could yield another drawing's number.
  if (!in.Varint(number) || number > UINT32_MAX) return false;
  entry.number = static_cast<uint32_t>(number);
  return in.String(entry.drawing) && in.String(entry.newVersion) && in.String(entry.backupTemp) &&
         in.String(entry.backup) && in.AtEnd();
}

bool ValidMode(uint8_t mode) {
  // Relies on the modes being contiguous: 0 and 5 are refused, and a mode added after inPlace
  // needs a new bound here.
  return mode >= static_cast<uint8_t>(Mode::replace) && mode <= static_cast<uint8_t>(Mode::inPlace);
}

// Applies a commit record to the entries it names; false when it does not read.
bool DecodeCommit(coding::Reader& in, std::vector<JournalEntry>& entries) {
  uint64_t count = 0;
  if (!in.Varint(count)) return false;
  // Filled in on a copy, so that a record that fails at its third drawing leaves the first two
  // unchanged as well.
  std::vector<JournalEntry> committed = entries;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t number = 0;
    uint8_t mode = 0;
    uint64_t fileNumber = 0;
    uint64_t newSize = 0;
    uint32_t newCrc = 0;
    if (!in.Varint(number) || !in.Byte(mode) || !ValidMode(mode) || !in.Fixed64(fileNumber) ||
        !in.Fixed64(newSize) || !in.Fixed32(newCrc)) {
      return false;
    }
    for (JournalEntry& entry : committed) {
      // A number that no entry has is read past without effect.
      if (entry.number != number) continue;
      entry.committed = true;
      entry.mode = static_cast<Mode>(mode);
      entry.fileNumber = fileNumber;
      entry.newSize = newSize;
      entry.newCrc = newCrc;
    }
  }
  if (!in.AtEnd()) return false;
  entries = std::move(committed);
  return true;
}

}  // namespace

std::string EncodeHeader() {
  std::string payload;
  coding::PutString(payload, kMagic);
  coding::PutVarint(payload, kVersion);
  return Frame(header, payload);
}

std::string EncodeIntent(const JournalEntry& entry) {
  std::string payload;
  coding::PutVarint(payload, entry.number);
  coding::PutString(payload, entry.drawing);
  coding::PutString(payload, entry.newVersion);
  coding::PutString(payload, entry.backupTemp);
  coding::PutString(payload, entry.backup);
  return Frame(intent, payload);
}

std::string EncodeCommit(const std::vector<const JournalEntry*>& entries) {
  std::string payload;
  coding::PutVarint(payload, entries.size());
  for (const JournalEntry* entry : entries) {
    coding::PutVarint(payload, entry->number);
    payload += static_cast<char>(entry->mode);
    coding::PutFixed64(payload, entry->fileNumber);
    coding::PutFixed64(payload, entry->newSize);
    coding::PutFixed32(payload, entry->newCrc);
  }
  return Frame(commit, payload);
}

JournalContents DecodeJournal(std::string_view bytes) {
  JournalContents contents;
  while (bytes.size() >= kFrameBytes) {
    coding::Reader frame(bytes.substr(0, kFrameBytes));
    uint32_t length = 0;
    uint32_t crc = 0;
    frame.Fixed32(length);
    frame.Fixed32(crc);
    // The loop condition keeps the subtraction from wrapping: with 30 bytes left, a length up to
    // 22 passes. A length of 0 would leave no type byte to take.
    if (length == 0 || length > bytes.size() - kFrameBytes) break;
    const std::string_view body = bytes.substr(kFrameBytes, length);
    if (coding::Crc32c(body) != crc) break;
    bytes.remove_prefix(kFrameBytes + length);

    coding::Reader in(body.substr(1));
    const auto type = static_cast<uint8_t>(body.front());
    if (!contents.header) {
      std::string magic;
      uint64_t version = 0;
      if (type != header || !in.String(magic) || magic != kMagic || !in.Varint(version) ||
          version != kVersion) {
        // The header flag stays false, so RecoverJournal leaves the file as it is unless it is a
        // cut header.
        break;
      }
      contents.header = true;
      continue;
    }
    if (type == intent) {
      JournalEntry entry;
      if (!DecodeIntent(in, entry)) break;
      contents.entries.push_back(std::move(entry));
    } else if (type == commit) {
      if (!DecodeCommit(in, contents.entries)) break;
    } else {
      // A second header ends the reading too; the entries before it are kept.
      break;
    }
  }
  return contents;
}

}  // namespace durable
