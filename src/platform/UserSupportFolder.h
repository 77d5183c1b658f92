#pragma once

#include <QString>

// Where the user's own files live: $XDG_DATA_HOME/tessaline (by default
// ~/.local/share/tessaline), with the log in its "logs" folder.
// Pure path arithmetic, no folders are made; any thread.
namespace tessaline {

QString userSupportFolderPath();
QString userLogFolderPath();
QString userLogFilePath();

} // namespace tessaline
