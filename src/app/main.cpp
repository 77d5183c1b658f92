// Tessaline: lighting-control console.
#include <QCoreApplication>

#include <clocale>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaline"));
    // Number texts never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}
