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

DrawingPath BackupPathFor(const DrawingPath& path) {
  MemoEntry row;
  row.path = path;
  SplitPath(row);
  return DrawingPath(BackupFolderFor(row.folder).Utf8() + SeparatorEnding(row.folder) +
                     row.fileName.Utf8());
}

RestoreResult RestoreFromBackup(jww::FileServices& files, const DrawingPath& drawingPath,
                                bool dryRun) {
  RestoreResult result;
  result.backupPath = BackupPathFor(drawingPath);
  // The file services and the messages take the paths' UTF-8.
  const std::string& path = drawingPath.Utf8();
  const std::string& backupPath = result.backupPath.Utf8();

  std::string backupBytes;
  try {
    backupBytes = ReadAll(files, backupPath);
  } catch (const jww::CFileException& error) {
    result.outcome = error.m_cause == jww::CFileException::fileNotFound ? RestoreOutcome::noBackup
                                                                         : RestoreOutcome::failed;
    result.error = result.outcome == RestoreOutcome::noBackup
                       ? "no backup " + backupPath
                       : "backup " + backupPath + ": " + error.what();
    return result;
  } catch (const jww::CException& error) {
    result.error = "backup " + backupPath + ": " + error.what();
    return result;
  }
  {
    jww::MemoryFile backup(backupPath, backupBytes);
    jww::DrawingSlot drawing;
    if (const std::optional<jww::DrawingError> failure = drawing.LoadFrom(backup)) {
      result.error = "backup " + backupPath + " is no drawing: " + failure->message;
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
  const std::string swap = backupPath + kSwapSuffix;
  if (const jww::FileStatus copied = files.CopyFile(path, swap); !copied.IsOk()) {
    result.error = "could not copy the drawing to " + swap + " (" + copied.Message() +
                   "); nothing was changed";
    RemoveFile(swap);
    return result;
  }
  if (const jww::FileStatus copied = files.CopyFile(backupPath, path); !copied.IsOk()) {
    result.error = "could not copy the backup over the drawing (" + copied.Message() +
                   "); nothing was changed";
    RemoveFile(swap);
    return result;
  }
  if (const jww::FileStatus copied = files.CopyFile(swap, backupPath); !copied.IsOk()) {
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
