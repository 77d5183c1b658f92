// Tessaline: lighting-control console.
#include "app/TessalineAppDelegate.h"
#include "foundation/CTLog.h"
#include "foundation/QZApplicationSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <clocale>

using namespace tessaline;

int main(int argc, char **argv)
{
    // Must come before the setlocale call below: on Unix, Qt adopts the user's locale while this
    // object is built and would undo an earlier "C".
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline"));
    // Number texts never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    TessalineAppDelegate::installDocumentSession();

    const QString logFolder = QZApplicationSupport::userSupportPath() + QStringLiteral("/logs");
    // Missing parent folders are made too, and a folder already there counts as success.
    QDir().mkpath(logFolder);
    CTLog::beginSharedCTLogWithPathStartMessage(
        logFolder + QStringLiteral("/tessaline.log"), QStringLiteral("Tessaline started"));

    CTLog::endSharedCTLog();
    return 0;
}
