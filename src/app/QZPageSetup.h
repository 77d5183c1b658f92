#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tessaline {

// The application's page set-up shared by all printing: paper size, the
// printable (imageable) area, the scaling factor, the margins and centring,
// all in points. Stored in the preference "printer_data" as a CBOR map.
// A value type; main thread.
struct QZPageSetup
{
    QSizeF paperSize{595.0, 842.0}; // A4
    QRectF imageableBounds{18.0, 18.0, 559.0, 806.0};
    double scalingFactor = 1.0;
    double topMargin = 100.0;
    double leftMargin = 36.0;
    double bottomMargin = 0.0;
    double rightMargin = 0.0;
    bool horizontallyCentered = false;
    bool verticallyCentered = false;

    void setPageMarginsTopLeftBottomRight(double top, double left, double bottom, double right);
    // Margins that leave room for a page header, a page footer and a left column.
    void insureMinimumMarginsWithHeaderHeightFooterHeightLeftMargin(double header, double footer, double left);

    QByteArray archivedData() const;
    static std::optional<QZPageSetup> unarchive(const QByteArray &data);
};

} // namespace tessaline
