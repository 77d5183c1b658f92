/*
 * Finds the folder from the executable's own: /opt/t/bin gives /opt/t/share/tessaline.
 */
#include "platform/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace tessaline {

QString resourceFolderPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessaline"));
}

} // namespace tessaline
