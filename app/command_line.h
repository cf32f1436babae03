// The files named on tav1's command line ("tav1 FILE...", also how a desktop's "Open with" and
// a drop on the program's icon hand over drawings). They go to the table through the same add
// command as the file chooser and a drop on the window, so the folder rule, the refusals and
// their messages are the same.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace tav1 {

// The files named by `arguments` (the program's arguments without the program name, after Qt
// took its own options) as native paths, made absolute against `currentFolder`, in the order
// given. Every one is handed to the add command, whatever its name: a file that is no drawing
// is refused there with the add command's message, as the user named it on purpose.
std::vector<std::string> FilesFromArguments(const QStringList& arguments,
                                            const QString& currentFolder);

}  // namespace tav1
