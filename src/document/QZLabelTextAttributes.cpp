/*
 * Makes the fonts labels are drawn with and measures text in them; both font makers pass their
 * size through the same check, so an unusable size falls back instead of reaching Qt.
 */
#include "document/QZLabelTextAttributes.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace tessaline {

namespace {

// Sizes from files are only used when a font can take them.
double usableSize(double pointSize)
{
    constexpr double kLargest = 1000.0;
    // Zero, negative, NaN and 1200 all give 9.
    return pointSize > 0 && pointSize <= kLargest ? pointSize : QZLabelTextAttributes::kLabelFontSize;
}

} // namespace

QFont QZLabelTextAttributes::labelFontOfSize(double pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(usableSize(pointSize));
    return font;
}

std::optional<QFont> QZLabelTextAttributes::fontWithNameSize(const QString &family, double pointSize)
{
    // Qt would substitute another family for an unknown name, so the name is looked up first.
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return std::nullopt;
    QFont font(family);
    font.setPointSizeF(usableSize(pointSize));
    return font;
}

QSizeF QZLabelTextAttributes::sizeOfText(const QString &text) const
{
    const QFontMetricsF metrics(m_font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace tessaline
