#include "app/command_line.h"

#include <QDir>
#include <QFile>

namespace tav1 {

std::vector<std::string> FilesFromArguments(const QStringList& arguments,
                                            const QString& currentFolder) {
  std::vector<std::string> paths;
  const QDir folder(currentFolder);
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;  // names no file; a shell's "" for an unset variable
    // The table keeps each drawing's folder, and the folder rule compares folders: "a.jww"
    // and "./a.jww" given in the same folder must name the same one.
    const QString absolute = QDir::cleanPath(folder.absoluteFilePath(argument));
    paths.push_back(QFile::encodeName(QDir::toNativeSeparators(absolute)).toStdString());
  }
  return paths;
}

}  // namespace tav1
