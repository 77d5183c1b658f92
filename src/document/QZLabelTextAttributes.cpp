#include "document/QZLabelTextAttributes.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace tessaline {

namespace {

// Sizes from files are only used when a font can take them.
double usableSize(double pointSize)
{
    constexpr double kLargest = 1000.0;
    return pointSize > 0 && pointSize <= kLargest ? pointSize : QZLabelTextAttributes::kLabelFontSize;
}

// Fonts are known and measured only with a GUI application; a headless
// program reads and writes labels all the same and estimates their size.
bool haveFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QFont QZLabelTextAttributes::labelFontOfSize(double pointSize)
{
    QFont font = haveFonts() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(QStringLiteral("Sans Serif"));
    font.setPointSizeF(usableSize(pointSize));
    return font;
}

std::optional<QFont> QZLabelTextAttributes::fontWithNameSize(const QString &family, double pointSize)
{
    if (family.isEmpty() || (haveFonts() && !QFontDatabase::families().contains(family, Qt::CaseInsensitive)))
        return std::nullopt;
    QFont font(family);
    font.setPointSizeF(usableSize(pointSize));
    return font;
}

QSizeF QZLabelTextAttributes::sizeOfText(const QString &text) const
{
    if (!haveFonts()) {
        const double size = m_font.pointSizeF();
        return QSizeF(0.6 * size * double(text.size()), 1.2 * size);
    }
    const QFontMetricsF metrics(m_font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace tessaline
