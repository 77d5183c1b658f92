// Tessaline: lighting-control console. The entry point lives with the windows,
// the highest layer, since it starts them.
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

    tessaline::TessalineApplication tessaline(
        tessaline::TessalineApplication::parseArguments(QCoreApplication::arguments()));
    return tessaline.run();
}
