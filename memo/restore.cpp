#include "memo/restore.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "format/drawing_slot.h"
#include "format/exceptions.h"
#include "format/memory_file.h"
#include "format/file.h"
#include "format/native_path.h"
#include "memo/execute.h"
#include "memo/memo_entry.h"
#include "memo/path_split.h"

namespace tav1 {
namespace {

std::string ReadAll(jww::FileServices& files, const std::string& path) {
  std::unique_ptr<jww::CFile> file = files.OpenForReading(path);
  std::string bytes;
  jww::ReadAll(*file, bytes);
  file->Close();
  return bytes;
}

constexpr char kSwapSuffix[] = ".restoring";

// Removes the exchange's third file; one that stays behind holds a copy and harms nothing.
void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(jww::NativePath(path), ignored);
}

}  // namespace

std::string BackupPathFor(const std::string& path) {
  MemoEntry row;
  row.path = path;
  SplitPath(row);
  return BackupFolderFor(row.folder) + SeparatorEnding(row.folder) + row.fileName;
}

RestoreResult RestoreFromBackup(jww::FileServices& files, const std::string& path, bool dryRun) {
  RestoreResult result;
  result.backupPath = BackupPathFor(path);

  std::string backupBytes;
  try {
    backupBytes = ReadAll(files, result.backupPath);
  } catch (const jww::CFileException& error) {
    result.outcome = error.m_cause == jww::CFileException::fileNotFound ? RestoreOutcome::noBackup
                                                                         : RestoreOutcome::failed;
    result.error = result.outcome == RestoreOutcome::noBackup
                       ? "no backup " + result.backupPath
                       : "backup " + result.backupPath + ": " + error.what();
    return result;
  } catch (const jww::CException& error) {
    result.error = "backup " + result.backupPath + ": " + error.what();
    return result;
  }
  {
    jww::MemoryFile backup(result.backupPath, backupBytes);
    jww::DrawingSlot drawing;
    if (const std::optional<jww::DrawingError> failure = drawing.LoadFrom(backup)) {
      result.error = "backup " + result.backupPath + " is no drawing: " + failure->message;
      return result;
    }
  }

  try {
    files.OpenForReading(path)->Close();
  } catch (const jww::CException& error) {
    result.error = path + ": " + error.what();
    return result;
  }
  if (dryRun) {
    result.outcome = RestoreOutcome::restored;
    return result;
  }

  // Three copies, each flushed to disk and renamed into place whole by the file services:
  // the drawing's bytes into a third file beside the backup, the backup over the drawing,
  // that third file over the backup. Each file's bytes exist on disk at every moment.
  const std::string swap = result.backupPath + kSwapSuffix;
  if (const jww::FileStatus copied = files.CopyFile(path, swap); !copied.IsOk()) {
    result.error = "could not copy the drawing to " + swap + " (" + copied.Message() +
                   "); nothing was changed";
    RemoveFile(swap);
    return result;
  }
  if (const jww::FileStatus copied = files.CopyFile(result.backupPath, path); !copied.IsOk()) {
    result.error = "could not copy the backup over the drawing (" + copied.Message() +
                   "); nothing was changed";
    RemoveFile(swap);
    return result;
  }
  if (const jww::FileStatus copied = files.CopyFile(swap, result.backupPath); !copied.IsOk()) {
    if (files.CopyFile(swap, path).IsOk()) {
      result.error = "could not replace the backup (" + copied.Message() +
                     "); the drawing was given its bytes back";
      RemoveFile(swap);
    } else {
      result.error = "could not replace the backup (" + copied.Message() +
                     "); the drawing's old bytes are in " + swap;
    }
    return result;
  }
  RemoveFile(swap);
  result.outcome = RestoreOutcome::restored;
  return result;
}

}  // namespace tav1
