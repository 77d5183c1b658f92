#include "platform/UserSupportFolder.h"

#include <QDir>

namespace tessaline {

QString userSupportFolderPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory specification ignores relative paths.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tessaline");
}

} // namespace tessaline
