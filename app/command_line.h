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

// The drawings among `arguments` (the program's arguments without the program name, after Qt
// took its own options), as native paths: each .jww file (any case of the extension), made
// absolute against `currentFolder`, in the order given. Other arguments are passed over, as
// a drop of other files is, since the file chooser only ever offers .jww files.
std::vector<std::string> DrawingsFromArguments(const QStringList& arguments,
                                               const QString& currentFolder);

}  // namespace tav1
