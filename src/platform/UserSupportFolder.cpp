#include "platform/UserSupportFolder.h"

#include <QDir>

namespace tessaline {

QString userSupportFolderPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG folders must be absolute: a relative one is ignored.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tessaline");
}

} // namespace tessaline
