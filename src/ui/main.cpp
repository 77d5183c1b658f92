// Tessaline: lighting-control console. The entry point lives with the windows,
// the highest layer, since it starts them.
#include "app/integration/QZShowFileHandOver.h"
#include "app/integration/QZURLHandOver.h"
#include "app/integration/QZUpdateCheck.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTDocumentFileLocks.h"
#include "platform/LocalFileNames.h"
#include "ui/TessalineApplication.h"

#include <QDir>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Answers --help and --version before any window system is needed, so both
// work from a terminal without a display. Returns true when one was answered.
bool answeredInformationOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Tessaline %s\n", tessaline::QZUpdateCheck::kLocalVersion);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: tessaline [--safe-start] [show file | ASCII cue file ...]\n"
                        "Lighting-control console.\n\n"
                        "  --safe-start  switch every DMX output and remembered service off and do\n"
                        "                not reopen the last show (as holding Shift at start)\n"
                        "  --help        show this text and end\n"
                        "  --version     show the version and end\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (answeredInformationOption(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline"));
    QCoreApplication::setOrganizationName(QStringLiteral("brennholtworkshops"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaline"));
    // Number texts never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    // A start with URLs (a cloud sign-in coming back) hands them to the
    // console already running and ends.
    // The arguments as the system gave them: a file whose name is not UTF-8
    // is reached through a link Qt can name (Qt's own list has lost its bytes).
    QStringList arguments;
    const QString links = QDir(tessaline::QZApplicationSupport::userSupportPath()).filePath(QStringLiteral("names"));
    for (int i = 0; i < argc; ++i)
        arguments << tessaline::openableFilePath(QByteArray(argv[i]), links);
    if (tessaline::QZURLHandOver::handOverURLArguments(arguments))
        return 0;
    tessaline::TessalineApplication::Arguments parsed = tessaline::TessalineApplication::parseArguments(arguments);
    // One show file, one console: shows named while a console runs open there.
    if (tessaline::QZShowFileHandOver::handOverToRunningConsole(parsed.files)) {
        std::printf("Tessaline is already running: the show(s) opened there.\n");
        return 0;
    }
    // What another console has open opens read-only here (no session bus
    // to hand it over, or another user's console).
    tessaline::setDocumentFileLocking(true);
    tessaline::TessalineApplication tessaline(std::move(parsed));
    return tessaline.run();
}
