/*
 * Works out page margins from the paper and its printable area, and turns the whole set-up into
 * CBOR and back. Reading checks the data and the paper size before a set-up is handed out, so a
 * caller gets either a filled value or none.
 */
#include "app/QZPageSetup.h"

#include <QCborMap>
#include <QCborValue>

#include <algorithm>

namespace tessaline {

void QZPageSetup::setPageMarginsTopLeftBottomRight(double top, double left, double bottom, double right)
{
    topMargin = top;
    leftMargin = left;
    bottomMargin = bottom;
    rightMargin = right;
}

// The printable area's y is the gap at the bottom of the page, so the top gap is what remains
// above it. With the default paper and area, scale 1, header 50, footer 20 and left 10, the
// margins become top 68, bottom 38, right 18 and left 20, since the left margin is at least 20.
void QZPageSetup::insureMinimumMarginsWithHeaderHeightFooterHeightLeftMargin(double header, double footer,
                                                                               double left)
{
    const QRectF b = imageableBounds;
    const double right = std::max(0.0, paperSize.width() - (b.x() + b.width()));
    const double topGap = std::max(0.0, paperSize.height() - (b.y() + b.height()));
    const double bottomGap = std::max(0.0, b.y());
    const double s = scalingFactor;
    setPageMarginsTopLeftBottomRight(header * s + topGap, std::max(left * s, std::max(b.x(), 20.0)),
                                     footer * s + bottomGap, right);
}

QByteArray QZPageSetup::archivedData() const
{
    QCborMap map;
    map[QStringLiteral("pw")] = paperSize.width();
    map[QStringLiteral("ph")] = paperSize.height();
    map[QStringLiteral("ix")] = imageableBounds.x();
    map[QStringLiteral("iy")] = imageableBounds.y();
    map[QStringLiteral("iw")] = imageableBounds.width();
    map[QStringLiteral("ih")] = imageableBounds.height();
    map[QStringLiteral("scale")] = scalingFactor;
    map[QStringLiteral("top")] = topMargin;
    map[QStringLiteral("left")] = leftMargin;
    map[QStringLiteral("bottom")] = bottomMargin;
    map[QStringLiteral("right")] = rightMargin;
    map[QStringLiteral("hc")] = horizontallyCentered;
    map[QStringLiteral("vc")] = verticallyCentered;
    return map.toCborValue().toCbor();
}

std::optional<QZPageSetup> QZPageSetup::unarchive(const QByteArray &data)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    // A key that is missing or not a number reads as 0, not as the struct's default.
    auto number = [&](const char *key) { return map.value(QLatin1String(key)).toDouble(); };
    QZPageSetup setup;
    setup.paperSize = {number("pw"), number("ph")};
    setup.imageableBounds = {number("ix"), number("iy"), number("iw"), number("ih")};
    setup.scalingFactor = number("scale");
    setup.setPageMarginsTopLeftBottomRight(number("top"), number("left"), number("bottom"), number("right"));
    setup.horizontallyCentered = map.value(QStringLiteral("hc")).toBool();
    setup.verticallyCentered = map.value(QStringLiteral("vc")).toBool();
    // Zero or negative width or height counts as empty, which also refuses a map without the paper
    // keys.
    if (setup.paperSize.isEmpty())
        return std::nullopt;
    return setup;
}

} // namespace tessaline
