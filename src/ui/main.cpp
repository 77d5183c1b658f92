// Tessaline: lighting-control console. The entry point lives with the windows,
// the highest layer, since it starts them.
#include "app/integration/QZURLHandOver.h"
#include "ui/TessalineApplication.h"

#include <QApplication>

#include <clocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline"));
    QCoreApplication::setOrganizationName(QStringLiteral("brennholtworkshops"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaline"));
    // Number texts never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    // A start with URLs (a cloud sign-in coming back) hands them to the
    // console already running and ends.
    QStringList arguments = QCoreApplication::arguments();
    if (tessaline::QZURLHandOver::handOverURLArguments(arguments))
        return 0;
    tessaline::TessalineApplication tessaline(tessaline::TessalineApplication::parseArguments(arguments));
    return tessaline.run();
}
