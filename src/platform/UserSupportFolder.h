#pragma once

#include <QString>

// Where the user's own files live: $XDG_DATA_HOME/tessaline (by default
// ~/.local/share/tessaline). QZApplicationSupport answers it as the user
// support path; the log lives in its "logs" folder.
// Pure path arithmetic, no folders are made; any thread.
namespace tessaline {

QString userSupportFolderPath();

} // namespace tessaline
