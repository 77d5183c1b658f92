// Tessaline: lighting-control console.
#include "foundation/CTLog.h"
#include "platform/UserSupportFolder.h"

#include <QCoreApplication>
#include <QDir>

#include <clocale>

using namespace tessaline;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline"));
    // Number texts never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    QDir().mkpath(userLogFolderPath());
    CTLog::beginSharedCTLogWithPathStartMessage(
        userLogFilePath(), QStringLiteral("Tessaline started"));

    CTLog::endSharedCTLog();
    return 0;
}
